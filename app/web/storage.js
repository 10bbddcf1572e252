// The saved progress in the browser's storage, linked into both modules (the runner's and the
// game's): Module.prowlStorage.
//
//   await Module.prowlStorage.mount('/data', {onLeave});  // fills the folder from IndexedDB
//   Module.prowlStorage.copy();                            // copies it back; a promise
//
// The folder lives in memory (IDBFS keeps MEMFS files) and is copied to IndexedDB when the
// module says a store wrote a file, after an explicit save and when the page is hidden (then
// `onLeave` runs first, so the module can write what it holds). One copy runs at a time; a
// request during a copy waits for the next one, which takes everything written by then. IDBFS
// copies a file whose modification time differs from its stored copy's, in one transaction:
// the stores' renames land together or not at all.

Module['prowlStorage'] = (function () {
  'use strict';

  let storage = null;  // the mounted folder and its copying state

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

  function copy() {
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

  async function mount(folder = '/data', {onLeave} = {}) {
    if (typeof indexedDB === 'undefined') throw new Error('this browser has no IndexedDB');
    if (storage) throw new Error('storage is mounted already at ' + storage.folder);
    await holdFolder(folder);
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    await new Promise((resolve, reject) => FS.syncfs(true, err => (err ? reject(err) : resolve())));
    storage = {folder, copying: false, waiting: [], copied: new Map(), lastStamp: 0};
    for (const path of filesUnder(folder, [])) storage.copied.set(path, FS.readFile(path));
    const leave = () => {
      if (onLeave) onLeave();
      copy().catch(() => {});
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') leave();
    });
    window.addEventListener('pagehide', leave);
    return folder;
  }

  return {mount, copy, mounted: () => (storage ? storage.folder : null)};
})();
