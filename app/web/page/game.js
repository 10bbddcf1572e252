// The game's page (index.html): the game on a canvas filling the window, its progress saved in
// this browser. Query: ?args=... adds the desktop's options (words separated by spaces, e.g.
// ?args=--seed+7+--show-interstitials). On a device whose main pointer is a finger the
// scene's touch controls show from the start (elsewhere after the first touch).
//
// window.prowl is what tests and tools read: ready (a promise: the game runs), loadMs (from
// navigation to the game's first frame), menuMs (to the main menu), and game-api.js's
// query(items), stage(event), ui(), objects(tag), stats(), plus stored() (the store files).
'use strict';

(function () {
  const kData = '/data';
  const params = new URLSearchParams(location.search);
  const $ = id => document.getElementById(id);
  let game = null;

  function words(text) { return text.trim() ? text.trim().split(/\s+/) : []; }

  function status(text) {
    $('status').textContent = text || '';
    $('status').hidden = !text;
  }

  // The game's log lines ("[warn] ...") on the console at their level.
  function printErr(line) {
    const show = line.startsWith('[error]') ? console.error : line.startsWith('[warn]') ? console.warn : console.info;
    show('prowl: ' + line);
  }

  // What the stores hold, read from their files as the game found them.
  function stored() {
    const read = name => {
      const file = kData + '/' + name;
      if (!game.prowl.exists(file)) return null;
      try {
        return JSON.parse(game.prowl.readFile(file));
      } catch (e) {
        return null;
      }
    };
    const prefs = read('prefs.json') || {};
    const funds = read('funds.json') || {};
    return {coins: funds.balances ? funds.balances.coins : undefined, ints: prefs.ints || {},
            strings: prefs.strings || {}, files: game.prowl.list(kData)};
  }

  function untilMainMenu() {
    const look = () => {
      if (!game.prowl.running()) return;
      if (game.prowl.query('').scene === 'MainMenu') window.prowl.menuMs = performance.now();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }

  const canvas = $('canvas');
  canvas.addEventListener('contextmenu', e => e.preventDefault());
  canvas.addEventListener('webglcontextlost', e => {
    e.preventDefault();
    status('The graphics were taken from the page; everything is saved. Reload it to play on.');
  });

  const ready = (async () => {
    game = await createProwlGame({canvas, printErr});
    await game.prowl.mountStorage(kData);
    const args = words(params.get('args') || '');
    if (matchMedia('(pointer: coarse)').matches && !args.includes('--touch-controls')) args.push('--touch-controls');
    const started = game.prowl.start(args, {
      ended: () => status('The game is over and everything is saved. Reload the page to play again.'),
    });
    if (started.status !== 0) throw new Error(started.error || 'the game did not start');
    window.prowl.loadMs = performance.now();
    status('');
    untilMainMenu();
  })();

  window.prowl = {
    ready,
    loadMs: null,
    menuMs: null,
    query: items => game.prowl.query(items),
    stage: event => game.prowl.stage(event),
    ui: () => game.prowl.ui(),
    objects: tag => game.prowl.objects(tag),
    stats: () => game.prowl.stats(),
    soundStarted: () => game.prowl.soundStarted(),
    stored: () => stored(),
  };

  ready.catch(e => {
    status('The game cannot start: ' + (e.message || e));
    console.error(e);
  });
})();
