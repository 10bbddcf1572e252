// The runner module's JavaScript side, linked into prowl-runner.js: Module.prowl, the API the
// page, node and the tests use, over the C functions of RunnerModule.cpp.
//
//   const M = await createProwlRunner();
//   await M.prowl.mountStorage('/data');          // browsers: saved progress in IndexedDB
//   const end = await M.prowl.play(['--data-dir', '/data'], {onProgress: line => ...});
//   end.summary.stateHash
//
// Arguments are the native runner's command line (README.md); the content is packaged at
// /content, which is the default here. The data folder is a fresh temporary one unless
// --data-dir names one; only a folder mounted with mountStorage (storage.js) outlives the page.

Module['prowl'] = (function () {
  'use strict';

  const kContent = '/content';
  let writesSeen = 0;     // "storeWrites" of the last answer, to notice new writes
  let prowlRunning = false;

  function call(name, types, args) {
    const text = ccall(name, 'string', types, args);
    const answer = JSON.parse(text);
    for (const line of answer.log) {
      const show = line.level === 'error' ? console.error : line.level === 'warn' ? console.warn : console.info;
      show('prowl: ' + line.text);
    }
    if (answer.storeWrites !== writesSeen) {
      writesSeen = answer.storeWrites;
      if (writesSeen > 0) copyToStorage().catch(() => {});
    }
    return answer;
  }

  function withContent(args) {
    const named = args.some(a => a === '--content' || a.startsWith('--content='));
    return named ? args.slice() : ['--content', kContent].concat(args);
  }

  // --- the browser's storage (storage.js) --------------------------------------------------

  const copyToStorage = () => Module['prowlStorage'].copy();

  function mountStorage(folder = '/data') {
    return Module['prowlStorage'].mount(folder, {onLeave: () => {
      if (prowlRunning) call('prowl_save', [], []);
    }});
  }

  // --- runs -------------------------------------------------------------------------------

  function start(args) {
    const answer = call('prowl_start', ['string'], [JSON.stringify(withContent(args))]);
    prowlRunning = answer.status === 0 && !answer.help;
    return answer;
  }

  function run(frames) { return call('prowl_run', ['number'], [frames]); }

  async function save() {
    const answer = call('prowl_save', [], []);
    await copyToStorage();
    return answer;
  }

  async function finish() {
    const answer = call('prowl_finish', [], []);
    prowlRunning = false;
    await copyToStorage();
    return answer;
  }

  // A whole run: `options.input` is an input script's text (played with --input),
  // `options.record` asks for the recording (answer.recording); batches of `options.batch`
  // frames, with `options.onProgress(line, answer)` after each and a pause for the page.
  async function play(args, options = {}) {
    args = args.slice();
    if (options.input !== undefined) {
      FS.writeFile('/tmp/prowl-input.txt', options.input);
      args.push('--input', '/tmp/prowl-input.txt');
    }
    if (options.record) args.push('--record', '/tmp/prowl-record.txt');
    const started = start(args);
    if (started.status !== 0 || started.help) return started;
    const batch = options.batch || 600;
    for (;;) {
      const step = run(batch);
      if (options.onProgress) options.onProgress(step.line, step);
      if (step.finished) break;
      await new Promise(resolve => setTimeout(resolve, 0));
    }
    const end = await finish();
    if (options.record) end.recording = FS.readFile('/tmp/prowl-record.txt', {encoding: 'utf8'});
    return end;
  }

  return {
    mountStorage,
    copyToStorage,
    start,
    run,
    save,
    finish,
    play,
    readFile: path => FS.readFile(path, {encoding: 'utf8'}),
    writeFile: (path, text) => FS.writeFile(path, text),
    exists: path => FS.analyzePath(path).exists,
    list: folder => FS.readdir(folder).filter(n => n !== '.' && n !== '..'),
  };
})();
