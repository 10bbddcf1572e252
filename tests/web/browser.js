// What the browser tests share: where the web build, the browser and its driver are (from the
// environment ctest gives, else the usual places), a skip (exit 77, which ctest reports as
// skipped) when one is missing, and a headless Chromium that stays off the network (the
// machine's network is closed), with WebGL2 on the software rasteriser for pages that draw.
'use strict';

const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..', '..');
const site = process.env.PROWL_WEB_SITE || path.join(root, 'build', 'web', 'site');
const chromium = process.env.PROWL_CHROMIUM || '/usr/bin/chromium';
const shots = process.env.PROWL_WEB_SHOTS || path.join(root, 'build', 'web', 'shots');
const driver = path.join(root, 'app', 'web', 'node_modules', 'puppeteer-core');

// Exits as skipped, naming the test and why, when the site lacks `wasm` or the browser or its
// driver is missing.
function requireBrowser(testName, wasm, buildHint) {
  const skip = why => {
    console.log(testName + ' skipped: ' + why);
    process.exit(77);
  };
  if (!fs.existsSync(path.join(site, wasm))) skip(site + ' is not built (' + buildHint + ')');
  if (!fs.existsSync(chromium)) skip('no browser at ' + chromium + ' (tools/install-deps.sh @web)');
  if (!fs.existsSync(driver)) skip('the browser driver is not installed (npm ci in app/web)');
  return {skip, puppeteer: require(driver)};
}

function launch(puppeteer) {
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-dev-shm-usage'];
  // Chromium refuses its sandbox to root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromium, headless: true, args});
}

module.exports = {root, site, shots, requireBrowser, launch};
