// The game's page (build/web/site/index.html) played in headless Chromium the way people play
// it: on a phone (390x844, touch) with fingers only, from the main menu through the shop (a
// rewarded video watched, a skin bought) into a level, walking on the on-screen arrows and
// attacking with the on-screen attack control until an enemy is hurt, then a reload that must
// find the coins and the skin; and at 1280x720 with the mouse and the keyboard (clicks,
// W to walk, Escape to pause and resume, J to attack), then a reload whose main menu offers
// the mission the page was closed in. The game is read through the page's
// test hook (window.prowl: the registry as the runner's traces read it, the UI's controls and
// where they are). Any console error, page error or failed request fails it. Screenshots and
// the figures (load times, frame times) go to PROWL_WEB_SHOTS.
//
// Run by ctest (web_game) with PROWL_WEB_SITE, PROWL_CHROMIUM and PROWL_WEB_SHOTS; exits 77
// (skipped) when the web build, the browser or its driver is missing.
'use strict';

const fs = require('fs');
const path = require('path');

const {root, site, shots, requireBrowser, launch} = require('./browser.js');
const {puppeteer} = requireBrowser('web_game', 'prowl-game.wasm', 'tools/web-build.sh');

const test = require('node:test');
const assert = require('node:assert/strict');
const {serve} = require(path.join(root, 'app', 'web', 'serve.js'));

const kPhone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2};
const kDesktop = {width: 1280, height: 720};
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

let browser, server, origin;
const figures = {};
test.before(async () => {
  fs.mkdirSync(shots, {recursive: true});
  server = await serve({root: site, host: '127.0.0.1', port: 0});
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await launch(puppeteer);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.writeFileSync(path.join(shots, 'figures.json'), JSON.stringify(figures, null, 1) + '\n');
  console.log('web_game figures: ' + JSON.stringify(figures));
});

// The page of a fresh profile, with every console error and uncaught exception kept, and what
// the test does to it: the game's state, its controls, fingers, the mouse and the keyboard.
async function openGame(viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('console', m => {
    if (m.type() === 'error') problems.push('console error: ' + m.text());
  });
  page.on('pageerror', e => problems.push('page error: ' + e.message));
  page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  const fingers = new Map();

  const g = {
    context, page, problems,
    async load(query = '') {
      await page.goto(origin + '/' + query, {waitUntil: 'load'});
      await page.evaluate(() => window.prowl.ready);
      return page.evaluate(() => window.prowl.loadMs);
    },
    query: items => page.evaluate(i => window.prowl.query(i), items),
    stage: event => page.evaluate(e => window.prowl.stage(e), event),
    ui: () => page.evaluate(() => window.prowl.ui()),
    objects: tag => page.evaluate(t => window.prowl.objects(t), tag),
    stored: () => page.evaluate(() => window.prowl.stored()),
    scene: async () => (await g.query('')).scene,
    async until(what, done, seconds = 60) {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        const got = await done();
        if (got) return got;
        if (Date.now() > end) throw new Error('gave up waiting for ' + what);
        await sleep(50);
      }
    },
    untilScene: (name, seconds) => g.until('the scene ' + name, async () => (await g.scene()) === name, seconds),
    // The centre (page pixels) of the button whose click calls `call`, when a press there reaches it.
    async button(call) {
      const ui = await g.ui();
      const it = ui.items.find(i => i.calls && i.calls.includes(call) && i.interactable && i.reached);
      return it ? centre(it.rect) : null;
    },
    async touchControl(button, axis = '', value = 0) {
      const ui = await g.ui();
      const it = ui.items.find(i => i.touch && i.touch.button === button && i.touch.axis === axis &&
                                    (axis === '' || i.touch.value === value) && i.reached);
      return it ? centre(it.rect) : null;
    },
    // Fingers: each down, moved or up on its own; the browser sees every finger still down.
    async finger(type, id, at) {
      if (type === 'up') fingers.delete(id);
      else fingers.set(id, at);
      const points = [...fingers].map(([fid, p]) => ({x: p.x, y: p.y, id: fid}));
      const kinds = {down: 'touchStart', move: 'touchMove', up: 'touchEnd'};
      await cdp.send('Input.dispatchTouchEvent', {type: kinds[type], touchPoints: points});
    },
    async tap(at) {
      await g.finger('down', 9, at);
      await sleep(80);
      await g.finger('up', 9, at);
      await sleep(80);
    },
    async tapButton(call) {
      const at = await g.until('a button calling ' + call, () => g.button(call), 20);
      await g.tap(at);
    },
    async clickButton(call) {
      const at = await g.until('a button calling ' + call, () => g.button(call), 20);
      await page.mouse.click(at.x, at.y);
      await sleep(80);
    },
    shot: name => page.screenshot({path: path.join(shots, name)}),
  };
  return g;
}

function centre(r) { return {x: r[0] + r[2] / 2, y: r[1] + r[3] / 2}; }
function distance(a, b) { return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// The animal in play and an active enemy with a health to watch, once the level has set
// them out (a few frames after its scene is there).
function fighters(g) {
  return g.until('an animal and an enemy with a health in play', async () => {
    const [player] = (await g.objects('Player')).filter(o => o.active);
    if (!player) return null;
    for (const e of (await g.objects('Enemy')).filter(o => o.active)) {
      const health = (await g.query(e.path + '.StatusC.health'))[e.path + '.StatusC.health'];
      if (typeof health === 'number' && health > 0) return {player, enemy: e, health};
    }
    return null;
  }, 20);
}

// Puts the animal just in front of the enemy, facing it.
async function standNext(g, player, enemyPath) {
  const [enemy] = (await g.objects('Enemy')).filter(o => o.path === enemyPath);
  if (!enemy) return;
  const [x, , z] = enemy.position, [fx, , fz] = enemy.forward;
  const at = [x + fx * 1.8, player.position[1], z + fz * 1.8];
  const yaw = Math.atan2(x - at[0], z - at[2]) * 180 / Math.PI;
  const staged = await g.stage(`place "${player.path}" ${at[0]} ${at[1]} ${at[2]} ${yaw}`);
  assert.ok(staged.ok, staged.error);
}

async function health(g, enemyPath) {
  const key = enemyPath + '.StatusC.health';
  return (await g.query(key))[key];
}

// Waits beside the enemy while the caller holds an attack, stepping up to it again now and then,
// until its health drops below `before` (or it is gone): whether it was hurt.
async function hurtWhileHeld(g, player, enemyPath, before) {
  for (let i = 0; i < 40; ++i) {
    if (i % 6 === 5) await standNext(g, player, enemyPath);
    await sleep(250);
    const now = await health(g, enemyPath);
    if (typeof now !== 'number' || now < before) return true;
  }
  return false;
}

// Frame times as the page sees them (between animation frames) and as the game measures its
// own work, over `frames` frames.
async function frameTimes(g, frames) {
  const gaps = await g.page.evaluate(n => new Promise(resolve => {
    const out = [];
    let last = null;
    const tick = t => {
      if (last !== null) out.push(t - last);
      last = t;
      if (out.length < n) requestAnimationFrame(tick);
      else resolve(out);
    };
    requestAnimationFrame(tick);
  }), frames);
  gaps.sort((a, b) => a - b);
  const pick = q => Math.round(gaps[Math.min(gaps.length - 1, Math.round(q * (gaps.length - 1)))] * 100) / 100;
  const stats = await g.page.evaluate(() => window.prowl.stats());
  return {betweenFramesMs: {median: pick(0.5), p95: pick(0.95)}, game: stats};
}

test('on a phone the fingers play from the menu through the shop into a fight, and a reload keeps the progress',
     async () => {
  const g = await openGame(kPhone);
  figures.phoneReadyMs = Math.round(await g.load('?args=--coins+1500+--video-seconds+1'));
  assert.equal((await g.ui()).touchControls, true, 'a phone shows the touch controls from the start');
  await g.untilScene('MainMenu');
  figures.phoneMainMenuMs = Math.round(await g.page.evaluate(() => window.prowl.menuMs));
  await sleep(300);
  await g.shot('phone_menu.png');

  // The free map leads to the skin shop.
  await g.tapButton('safari');
  await g.untilScene('Shop');
  await sleep(300);
  await g.shot('phone_shop.png');

  // A rewarded video for coins: closed only once it has played to the end, it pays 2000.
  await g.tapButton('AddCoin');
  let ui = await g.until('the video screen', async () => {
    const u = await g.ui();
    return u.overlay && u;
  });
  await g.until('the video to end', async () => (await g.ui()).watched, 20);
  await g.shot('phone_video.png');
  await g.tap(centre(ui.overlayClose));
  const coins = () => g.query('Shop.inappurchase.scorecount').then(q => q['Shop.inappurchase.scorecount']);
  await g.until('the video\'s coins', async () => (await coins()) === 3500, 10);
  assert.equal(await g.page.evaluate(() => window.prowl.soundStarted()), true, 'the first touch starts the sound');

  // The snake's second skin (3000 coins): chosen, bought, and then played with.
  await g.tapButton('ChooseTexture 1');
  await g.tapButton('openBuyPnl');
  await g.tapButton('openbuyy');
  await g.until('the purchase', async () => (await coins()) === 500, 10);
  await g.tapButton('play');
  await g.untilScene('Loading');
  await g.tapButton('runscene');
  await g.untilScene('Safari');
  const {player, enemy, health: before} = await fighters(g);
  await sleep(500);
  await g.shot('phone_level.png');

  // Walking: a finger on the arrow pad's "up" for a second moves the animal.
  const up = await g.until('the arrow pad', () => g.touchControl('', 'Vertical', 1), 10);
  const attack = await g.touchControl('Fire3');
  assert.ok(attack, 'an attack control on screen');
  const from = player.position;
  await g.finger('down', 1, up);
  await sleep(1000);
  await g.finger('up', 1, up);
  const [walked] = (await g.objects('Player')).filter(o => o.active);
  assert.ok(distance(from, walked.position) > 0.5, 'the animal walked: ' + from + ' -> ' + walked.position);

  // Next to the enemy: one finger holds attack while another steps in on the arrows.
  await standNext(g, walked, enemy.path);
  await g.finger('down', 2, attack);
  await g.finger('down', 1, up);
  await sleep(150);
  await g.finger('up', 1, up);
  const hurt = await hurtWhileHeld(g, walked, enemy.path, before);
  await g.shot('phone_attack.png');
  await g.finger('up', 2, attack);
  assert.ok(hurt, 'holding the attack control next to ' + enemy.path + ' did not hurt it');
  figures.phoneLevel = await frameTimes(g, 120);

  // A reload finds the coins and the skin: on disk, and as the shop shows them.
  await g.load('?args=--start+Shop+--video-seconds+1');
  const s = await g.stored();
  assert.deepEqual([s.coins, s.ints.SnakeSkin1], [500, 1], 'the stores after a reload');
  await g.untilScene('Shop');
  await g.until('the balance', async () => (await coins()) === 500, 10);
  await g.tapButton('ChooseTexture 1');
  assert.ok(await g.until('the owned skin\'s play button', () => g.button('play'), 5), 'the skin is owned');
  assert.equal(await g.button('openBuyPnl'), null, 'an owned skin is not for sale');
  await g.shot('phone_reloaded.png');
  assert.deepEqual(g.problems, []);
  await g.context.close();
});

test('at 1280x720 the mouse and the keyboard play from the menu into a fight', async () => {
  const g = await openGame(kDesktop);
  // As on a page that is not a secure context (a phone opening the machine's network
  // address): no audio worklets, so the sound takes the script processor.
  await g.page.evaluateOnNewDocument(() =>
    Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined}));
  figures.desktopReadyMs = Math.round(await g.load('?args=--video-seconds+1'));
  assert.equal((await g.ui()).touchControls, false, 'no touch controls without a touch');
  await g.untilScene('MainMenu');
  figures.desktopMainMenuMs = Math.round(await g.page.evaluate(() => window.prowl.menuMs));
  await g.clickButton('safari');
  await g.untilScene('Shop');
  assert.equal(await g.page.evaluate(() => window.prowl.soundStarted()), true, 'the first click starts the sound');
  await g.clickButton('play');
  await g.untilScene('Loading');
  await g.clickButton('runscene');
  await g.untilScene('Safari');
  const {player, enemy, health: before} = await fighters(g);
  await sleep(500);

  await g.page.keyboard.down('KeyW');
  await sleep(1000);
  await g.page.keyboard.up('KeyW');
  const [walked] = (await g.objects('Player')).filter(o => o.active);
  assert.ok(distance(player.position, walked.position) > 0.5, 'W walked the animal');

  // Escape pauses with the level's own panel and resumes from it.
  await g.page.keyboard.press('Escape');
  await g.until('the pause panel', () => g.button('Resume'), 5);
  await g.shot('desktop_paused.png');
  await g.page.keyboard.press('Escape');
  await g.until('the pause panel to close', async () => !(await g.button('Resume')), 5);

  await standNext(g, walked, enemy.path);
  await g.page.keyboard.down('KeyJ');
  const hurt = await hurtWhileHeld(g, walked, enemy.path, before);
  await g.shot('desktop_attack.png');
  await g.page.keyboard.up('KeyJ');
  assert.ok(hurt, 'J held next to ' + enemy.path + ' did not hurt it');
  figures.desktopLevel = await frameTimes(g, 120);

  // The page closed mid-mission: the level's journal was kept in the browser's storage, the
  // main menu offers the mission and builds it again.
  await g.load('?args=--start+MainMenu+--video-seconds+1');
  await g.untilScene('MainMenu');
  await g.clickButton('ResumeMission');
  await g.untilScene('Safari');
  await fighters(g);
  await g.shot('desktop_resumed.png');
  assert.deepEqual(g.problems, []);
  await g.context.close();
});
