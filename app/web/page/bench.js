// The runner's page (bench.html): the game without a window. The built-in bot plays the next
// mission of the progress saved in this browser, with a progress line while it runs and the
// summary after.
// Query: ?args=... adds runner options (words separated by spaces, e.g. ?args=--seed+7);
// ?autostart=0 waits for the button.
//
// window.prowlTest is what the tests drive: ready (a promise), loadMs (from navigation to a
// mounted store, in ms), play(args, options) (runner-api.js's play), stored(), damage(name).
'use strict';

(function () {
  const kData = '/data';
  const params = new URLSearchParams(location.search);
  const $ = id => document.getElementById(id);
  let runner = null;
  let busy = false;

  function words(text) { return text.trim() ? text.trim().split(/\s+/) : []; }

  // What the stores hold, read from their files as the game would find them.
  function stored() {
    const read = name => {
      const file = kData + '/' + name;
      if (!runner.prowl.exists(file)) return null;
      try {
        return JSON.parse(runner.prowl.readFile(file));
      } catch (e) {
        return null;
      }
    };
    const prefs = read('prefs.json') || {};
    const funds = read('funds.json') || {};
    return {
      coins: funds.balances ? funds.balances.coins : undefined,
      ints: prefs.ints || {},
      strings: prefs.strings || {},
      files: runner.prowl.list(kData),
    };
  }

  function showStored() {
    const s = stored();
    const level = s.ints.Level;
    $('stored').textContent = s.coins === undefined && level === undefined
      ? 'No saved progress in this browser yet.'
      : 'Saved in this browser: ' + (s.coins || 0) + ' coins, next mission ' + (level || 1) + '.';
  }

  async function play(args, options = {}) {
    if (busy) throw new Error('a run is going on');
    busy = true;
    $('again').disabled = true;
    try {
      const onProgress = options.onProgress;
      return await runner.prowl.play(args, Object.assign({}, options, {
        onProgress: (line, step) => {
          $('progress').textContent = line;
          if (onProgress) onProgress(line, step);
        },
      }));
    } finally {
      busy = false;
      $('again').disabled = false;
    }
  }

  async function playNext() {
    $('status').textContent = 'The bot is playing…';
    $('summary').textContent = '';
    const end = await play(['--data-dir', kData].concat(words(params.get('args') || '')));
    if (end.summary) {
      $('status').textContent = 'Run over: ' + end.summary.outcome + ' in mission ' + end.summary.mission + '.';
      $('summary').textContent = JSON.stringify(end.summary, null, 1);
    } else {
      $('status').textContent = 'The run did not start: ' + end.error;
    }
    if (end.status !== 0 && end.summary) $('status').textContent += ' ' + end.error;
    showStored();
  }

  // Replaces a store file's bytes, as a damaged disk or browser storage would leave it.
  async function damage(name, bytes = '{"ints": {"Level": ') {
    runner.prowl.writeFile(kData + '/' + name, bytes);
    await runner.prowl.copyToStorage();
  }

  const ready = (async () => {
    runner = await createProwlRunner();
    await runner.prowl.mountStorage(kData);
    window.prowlTest.loadMs = performance.now();
    $('status').textContent = 'Ready.';
    showStored();
    $('again').addEventListener('click', () => playNext().catch(e => console.error(e)));
    $('again').disabled = false;
  })();

  window.prowlTest = {ready, loadMs: null, play, stored: () => stored(), damage};

  ready.then(() => {
    if (params.get('autostart') !== '0') return playNext();
    return undefined;
  }).catch(e => {
    $('status').textContent = 'The game cannot start: ' + (e.message || e);
    console.error(e);
  });
})();
