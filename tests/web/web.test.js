// The web build against the native runner. The runner module (build/web/site) plays in node and
// in headless Chromium the runs the native runner plays, and must end with the same
// "stateHash" and frame count: the default run (the bot from boot through mission 1), and one
// mission of the bot both played by the module's own bot and replayed from the native
// recording. In Chromium the saved progress must survive a reload, and a damaged store must be
// set aside with a warning. Any console error of the page fails the test.
//
// Run by ctest (web_runner) with PROWL_NATIVE (the native runner), PROWL_WEB_SITE,
// PROWL_CHROMIUM and PROWL_WEB_SHOTS (where the screenshots go); exits 77 (skipped) when the
// web build or the browser driver is missing.
'use strict';

const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {root, site, shots, requireBrowser, launch} = require('./browser.js');
const native = process.env.PROWL_NATIVE || path.join(root, 'build', 'release', 'prowl');
const {skip, puppeteer} = requireBrowser('web_runner', 'prowl-runner.wasm', 'cmake --build --preset web');
if (!fs.existsSync(native)) skip('no native runner at ' + native);

const test = require('node:test');
const assert = require('node:assert/strict');
const {load} = require(path.join(root, 'app', 'web', 'prowl-node.js'));
const {serve} = require(path.join(root, 'app', 'web', 'serve.js'));

// One mission of the bot: Safari at mission 8, from the map.
const kMission = ['--start', 'Safari', '--pref', 'StartLevel=2', '--pref', 'Level=8', '--seed', '5'];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prowl-web-test-'));
test.after(() => fs.rmSync(work, {recursive: true, force: true}));

// The native runner's summary of a run, with its recording.
function nativeRun(name, args) {
  const record = path.join(work, name + '.txt');
  const r = spawnSync(native, ['--quiet', ...args, '--record', record], {encoding: 'utf8', cwd: root});
  assert.equal(r.status, 0, 'native run ' + name + ': ' + r.stderr);
  const summary = JSON.parse(r.stdout.trim().split('\n').pop());
  return {summary, recording: fs.readFileSync(record, 'utf8')};
}

const runs = {default: nativeRun('default', []), mission: nativeRun('mission', kMission)};

function assertSameRun(got, want, what) {
  assert.equal(got.status, 0, what + ': ' + got.error);
  assert.deepEqual({stateHash: got.summary.stateHash, frames: got.summary.frames, outcome: got.summary.outcome},
                   {stateHash: want.stateHash, frames: want.frames, outcome: want.outcome}, what);
}

test('in node the module plays and replays the native runs to the same end', async () => {
  const M = await load(site);
  assertSameRun(await M.prowl.play(['--quiet']), runs.default.summary, 'default run, bot');
  assertSameRun(await M.prowl.play(['--quiet', ...kMission]), runs.mission.summary, 'mission, bot');
  assertSameRun(await M.prowl.play(['--quiet', ...kMission], {input: runs.mission.recording}), runs.mission.summary,
                'mission, replayed');
  const refused = await M.prowl.play(['--seed', '12abc']);
  assert.deepEqual([refused.status, refused.error], [2, "--seed wants a whole number, got '12abc'"]);
});

// --- the browser -------------------------------------------------------------------------

let browser, server, origin;
test.before(async () => {
  server = await serve({root: site, host: '127.0.0.1', port: 0});
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await launch(puppeteer);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A page of its own profile's storage, with every console error and uncaught exception kept.
async function openPage(context, viewport) {
  const page = await context.newPage();
  const problems = [];
  const warnings = [];
  page.on('console', m => {
    if (m.type() === 'error') problems.push('console error: ' + m.text());
    if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text());
  });
  page.on('pageerror', e => problems.push('page error: ' + e.message));
  page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
  if (viewport) await page.setViewport(viewport);
  return {page, problems, warnings};
}

async function reload(page, query = '?autostart=0') {
  await page.goto(origin + '/bench.html' + query, {waitUntil: 'load'});
  await page.evaluate(() => window.prowlTest.ready);
  return page.evaluate(() => window.prowlTest.loadMs);
}

test('in Chromium the module plays and replays the native runs to the same end', async () => {
  const context = await browser.createBrowserContext();
  const {page, problems} = await openPage(context);
  const loadMs = await reload(page);
  console.log('web_runner: page ready ' + Math.round(loadMs) + ' ms after navigation');
  const play = (args, options) => page.evaluate((a, o) => window.prowlTest.play(a, o), args, options || {});
  assertSameRun(await play(['--quiet']), runs.default.summary, 'default run, bot');
  assertSameRun(await play(['--quiet', ...kMission]), runs.mission.summary, 'mission, bot');
  assertSameRun(await play(['--quiet', ...kMission], {input: runs.mission.recording}), runs.mission.summary,
                'mission, replayed');
  assert.deepEqual(problems, []);
  await context.close();
});

test('in Chromium saved progress survives reloads and a damaged store is set aside', async () => {
  const context = await browser.createBrowserContext();
  const {page, problems, warnings} = await openPage(context, {width: 390, height: 844, isMobile: true, hasTouch: true});
  const data = ['--data-dir', '/data', '--quiet', '--no-bot', '--max-seconds', '0.5'];
  const play = args => page.evaluate(a => window.prowlTest.play(a), args);
  const stored = () => page.evaluate(() => window.prowlTest.stored());

  await reload(page);
  assert.equal((await stored()).coins, undefined, 'a fresh profile has no saved progress');
  let end = await play([...data, '--coins', '321', '--pref', 'Level=3', '--pref', 'Name=Rex']);
  assert.equal(end.status, 0, end.error);

  await reload(page);
  let s = await stored();
  assert.deepEqual([s.coins, s.ints.Level, s.strings.Name], [321, 3, 'Rex'], 'the stores after a reload');
  end = await play([...data, '--pref', 'Name=Ray']);
  assert.deepEqual([end.summary.coins, end.summary.level], [321, 3], 'what the game reads after a reload');
  fs.mkdirSync(shots, {recursive: true});
  await page.screenshot({path: path.join(shots, 'page_phone.png')});

  // The current generation (Name=Ray) damaged: set aside with a warning, the previous one
  // (Name=Rex) taken and written back as a sound current file.
  await page.evaluate(() => window.prowlTest.damage('prefs.json'));
  await reload(page);
  end = await play(data);
  assert.equal(end.status, 0, end.error);
  assert.ok(warnings.some(w => w.includes('prefs.json') && w.includes('moved aside')), 'a warning: ' + warnings.join(' | '));
  await reload(page);
  s = await stored();
  assert.ok(s.files.includes('prefs.json.corrupt'), 'set aside: ' + s.files.join(' '));
  assert.deepEqual([s.ints.Level, s.strings.Name], [3, 'Rex'], 'the previous generation, saved again');

  // A second tab of the same profile keeps off the saved progress the first one holds.
  const second = await openPage(context);
  await second.page.goto(origin + '/bench.html?autostart=0', {waitUntil: 'load'});
  await second.page.waitForFunction(() => document.getElementById('status').textContent.includes('another tab'),
                                    {timeout: 30000});
  await second.page.close();

  // The page itself: the bot plays the saved next mission and shows the summary.
  await page.setViewport({width: 1280, height: 720});
  await reload(page, '?args=--quiet');
  await page.waitForFunction(() => document.getElementById('summary').textContent.includes('stateHash'),
                             {timeout: 120000});
  await page.screenshot({path: path.join(shots, 'page_desktop.png')});
  assert.deepEqual(problems, []);
  await context.close();
});
