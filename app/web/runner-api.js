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
// --data-dir names one; only a folder mounted with mountStorage outlives the page.

Module['prowl'] = (function () {
  'use strict';

  const kContent = '/content';
  let storage = null;     // the mounted folder and its copying state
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

  // --- the browser's storage -------------------------------------------------------------
  //
  // The folder lives in memory (IDBFS keeps MEMFS files) and is copied to IndexedDB after
  // every batch of frames in which a store wrote a file, after an explicit save, at the end
  // of a run and when the page is hidden. One copy runs at a time; a request during a copy
  // waits for the next one, which takes everything written by then. IDBFS copies a file
  // whose modification time differs from its stored copy's, in one transaction: the stores'
  // renames land together or not at all.

  function filesUnder(folder, out) {
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const path = folder + '/' + name;
      const mode = FS.lstat(path).mode;
      if (FS.isDir(mode)) filesUnder(path, out);
      else if (FS.isFile(mode)) out.push(path);
    }
    return out;
  }

  function sameBytes(a, b) {
    if (!a || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // Times are kept in milliseconds, so a file saved twice within one would look unchanged:
  // every file whose bytes changed since the last copy gets a time later than any given before.
  function stampChangedFiles() {
    const now = new Map();
    for (const path of filesUnder(storage.folder, [])) {
      const bytes = FS.readFile(path);
      if (!sameBytes(storage.copied.get(path), bytes)) {
        storage.lastStamp = Math.max(Date.now(), storage.lastStamp + 1);
        FS.utime(path, storage.lastStamp, storage.lastStamp);
      }
      now.set(path, bytes);
    }
    return now;
  }

  function startCopy() {
    const waiting = storage.waiting;
    storage.waiting = [];
    storage.copying = true;
    const snapshot = stampChangedFiles();
    FS.syncfs(false, err => {
      storage.copying = false;
      if (err) {
        console.error('prowl: cannot save progress in the browser\'s storage: ' + (err.message || err));
        waiting.forEach(w => w.reject(err));
      } else {
        storage.copied = snapshot;
        waiting.forEach(w => w.resolve());
      }
      if (storage.waiting.length) startCopy();
    });
  }

  function copyToStorage() {
    if (!storage) return Promise.resolve();
    return new Promise((resolve, reject) => {
      storage.waiting.push({resolve, reject});
      if (!storage.copying) startCopy();
    });
  }

  // One page at a time may hold the saved progress: a second tab would overwrite the first's.
  // The page this one replaces (a reload) may let go a moment late, so a taken lock is asked
  // for again for a second and a half before the page gives up.
  async function holdFolder(folder) {
    if (typeof navigator === 'undefined' || !navigator.locks) return;
    const tryOnce = () => new Promise(resolve => {
      navigator.locks.request('prowl-data:' + folder, {ifAvailable: true}, lock => {
        resolve(lock !== null);
        return lock ? new Promise(() => {}) : undefined;  // held until the page goes
      });
    });
    for (let attempt = 0; attempt < 6; ++attempt) {
      if (await tryOnce()) return;
      await new Promise(resolve => setTimeout(resolve, 250));
    }
    throw new Error('the game is open in another tab or window; close it and reload');
  }

  async function mountStorage(folder = '/data') {
    if (typeof indexedDB === 'undefined') throw new Error('this browser has no IndexedDB');
    if (storage) throw new Error('storage is mounted already at ' + storage.folder);
    await holdFolder(folder);
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    await new Promise((resolve, reject) => FS.syncfs(true, err => (err ? reject(err) : resolve())));
    storage = {folder, copying: false, waiting: [], copied: new Map(), lastStamp: 0};
    for (const path of filesUnder(folder, [])) storage.copied.set(path, FS.readFile(path));
    const leave = () => {
      if (prowlRunning) call('prowl_save', [], []);
      copyToStorage().catch(() => {});
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') leave();
    });
    window.addEventListener('pagehide', leave);
    return folder;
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
