// The game module's JavaScript side, linked into prowl-game.js: Module.prowl, over the C
// functions of GameModule.cpp.
//
//   const M = await createProwlGame({canvas});
//   await M.prowl.mountStorage('/data');          // the saved progress, from IndexedDB
//   M.prowl.start(['--seed', '7']);               // the desktop's command line; the game runs
//
// The content is packaged at /content and the data folder is /data unless the arguments name
// others. The game draws into the page's <canvas id="canvas"> once per animation frame; the
// stores' folder is copied to IndexedDB whenever a store wrote a file (storage.js). Sound
// starts with the first touch, click or key on the page, as browsers allow: the game's mix
// is made on this thread each animation frame and played by a small audio worklet, or, where
// the page has none (an address that is not a secure context, such as a phone opening the
// machine's network address), pulled by a script processor as it plays.

Module['prowl'] = (function () {
  'use strict';

  const kContent = '/content';
  const kData = '/data';
  let running = false;
  let onEnd = null;

  function call(name, types, args) {
    return JSON.parse(ccall(name, 'string', types || [], args || []));
  }

  function named(args, option) {
    return args.some(a => a === option || a.startsWith(option + '='));
  }

  // --- the browser's storage (storage.js) --------------------------------------------------

  function mountStorage(folder = kData) {
    return Module['prowlStorage'].mount(folder, {onLeave: save});
  }

  function save() {
    if (!running) return {saved: true};
    return call('prowl_game_save');
  }

  // --- sound -------------------------------------------------------------------------------

  // Plays what the page posts, a block at a time; silence when nothing is waiting.
  const kWorklet = `
    class ProwlSound extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.offset = 0;
        this.port.onmessage = e => this.blocks.push(e.data);
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.blocks.length) {
          const b = this.blocks[0];
          const n = Math.min(out.length - i, b.length - this.offset);
          out.set(b.subarray(this.offset, this.offset + n), i);
          i += n;
          this.offset += n;
          if (this.offset === b.length) {
            this.blocks.shift();
            this.offset = 0;
          }
        }
        out.fill(0, i);
        return true;
      }
    }
    registerProcessor('prowl-sound', ProwlSound);
  `;
  // Mixed ahead of what plays: enough to ride over a slow frame, little enough to stay in step.
  const kAheadSeconds = 0.12;
  let sound = null;

  // Without worklets: the browser asks for each block as it plays.
  function startScriptProcessor(context) {
    const frames = 2048;
    const node = context.createScriptProcessor(frames, 0, 1);
    const buffer = _malloc(frames * 4);
    node.onaudioprocess = e => {
      const out = e.outputBuffer.getChannelData(0);
      if (!running) {
        out.fill(0);
        return;
      }
      _prowl_game_audio_mix(buffer, out.length);
      out.set(HEAPF32.subarray(buffer >> 2, (buffer >> 2) + out.length));
    };
    node.connect(context.destination);
    sound = {context, node, buffer};
    return context.resume();
  }

  async function startSound() {
    if (sound || !running || typeof AudioContext === 'undefined') return;
    sound = {starting: true};
    const context = new AudioContext();
    if (!ccall('prowl_game_audio_start', 'number', ['number'], [context.sampleRate])) {
      await context.close();
      return;
    }
    if (!context.audioWorklet) {
      await startScriptProcessor(context);
      return;
    }
    const url = URL.createObjectURL(new Blob([kWorklet], {type: 'text/javascript'}));
    await context.audioWorklet.addModule(url);
    URL.revokeObjectURL(url);
    const node = new AudioWorkletNode(context, 'prowl-sound', {numberOfInputs: 0, outputChannelCount: [1]});
    node.connect(context.destination);
    await context.resume();
    sound = {context, node, sent: 0, start: context.currentTime, buffer: 0, frames: 0};
    requestAnimationFrame(soundFrame);
  }

  function soundFrame() {
    if (!sound || !running) return;
    const rate = sound.context.sampleRate;
    const played = (sound.context.currentTime - sound.start) * rate;
    // Played past what was sent (the page stood still): start again from now.
    if (sound.sent < played) sound.sent = played;
    const frames = Math.floor(kAheadSeconds * rate - (sound.sent - played));
    if (frames > 0) {
      if (frames > sound.frames) {
        if (sound.buffer) _free(sound.buffer);
        sound.buffer = _malloc(frames * 4);
        sound.frames = frames;
      }
      _prowl_game_audio_mix(sound.buffer, frames);
      const block = HEAPF32.slice(sound.buffer >> 2, (sound.buffer >> 2) + frames);
      sound.node.port.postMessage(block, [block.buffer]);
      sound.sent += frames;
    }
    requestAnimationFrame(soundFrame);
  }

  function listenForFirstTouch() {
    const begin = () => {
      for (const type of ['pointerdown', 'touchend', 'keydown']) window.removeEventListener(type, begin, true);
      startSound().catch(e => console.warn('prowl: no sound: ' + (e.message || e)));
    };
    for (const type of ['pointerdown', 'touchend', 'keydown']) window.addEventListener(type, begin, true);
  }

  // --- the game ----------------------------------------------------------------------------

  // Starts the game with the desktop's command line; the answer has "status" (0: running) and
  // "error". `ended` runs once the game is over (the menu's quit), after the last save.
  function start(args = [], {ended} = {}) {
    args = args.slice();
    if (!named(args, '--content')) args.unshift('--content', kContent);
    if (!named(args, '--data-dir')) args.unshift('--data-dir', kData);
    const answer = call('prowl_game_start', ['string'], [JSON.stringify(args)]);
    running = answer.status === 0 && !answer.help;
    onEnd = ended || null;
    if (running && answer.audio) listenForFirstTouch();
    return answer;
  }

  return {
    mountStorage,
    start,
    save,
    running: () => running,
    // Called by the module.
    storesWritten: () => Module['prowlStorage'].copy().catch(() => {}),
    ended: () => {
      running = false;
      if (sound) sound.context.close();
      sound = null;
      Module['prowlStorage'].copy().catch(() => {}).then(() => onEnd && onEnd());
    },
    // What the game shows and holds, for tests and tools (GameModule.cpp).
    query: items => call('prowl_game_query', ['string'], [items || '']),
    stage: event => call('prowl_game_stage', ['string'], [event]),
    ui: () => call('prowl_game_ui'),
    objects: tag => call('prowl_game_objects', ['string'], [tag]).objects,
    stats: () => call('prowl_game_stats'),
    soundStarted: () => !!(sound && sound.context),
    readFile: path => FS.readFile(path, {encoding: 'utf8'}),
    exists: path => FS.analyzePath(path).exists,
    list: folder => FS.readdir(folder).filter(n => n !== '.' && n !== '..'),
  };
})();
