#!/usr/bin/env node
// The WebAssembly runner under node, as a program with the native runner's command line:
//   node app/web/prowl-node.js [--site DIR] [runner options...]
// prints the same progress lines and summary line and exits with the same status. --input and
// --record name files of this machine (they are copied into and out of the module); --site is
// the folder with prowl-runner.js (default: build/web/site of this checkout).
// As a library: require('./prowl-node.js').load(site) gives the module (see runner-api.js).
'use strict';

const fs = require('fs');
const path = require('path');

const kDefaultSite = path.join(__dirname, '..', '..', 'build', 'web', 'site');

// Node's fetch does not read files, so the module gets its binary and its data package
// handed in rather than fetching them.
async function load(site = kDefaultSite, overrides = {}) {
  const create = require(path.join(path.resolve(site), 'prowl-runner.js'));
  return create(Object.assign({
    wasmBinary: fs.readFileSync(path.join(site, 'prowl-runner.wasm')),
    locateFile: file => path.join(site, file),
  }, overrides));
}

// Takes `--NAME VALUE` or `--NAME=VALUE` out of args; the value, or undefined.
function takeOption(args, name) {
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === name && i + 1 < args.length) return args.splice(i, 2)[1];
    if (args[i].startsWith(name + '=')) return args.splice(i, 1)[0].slice(name.length + 1);
  }
  return undefined;
}

async function main(argv) {
  const args = argv.slice();
  const site = takeOption(args, '--site') || kDefaultSite;
  const inputFile = takeOption(args, '--input');
  const recordFile = takeOption(args, '--record');
  const options = {batch: 2000};
  if (inputFile !== undefined) {
    try {
      options.input = fs.readFileSync(inputFile, 'utf8');
    } catch (e) {
      console.error('prowl: cannot read input script ' + inputFile);
      return 3;
    }
  }
  options.record = recordFile !== undefined;
  options.onProgress = (line, step) => step.progress.forEach(l => console.log(l));

  const M = await load(site);
  const end = await M.prowl.play(args, options);
  if (end.help) {
    process.stdout.write(end.help);
    return 0;
  }
  if (end.summary) console.log(JSON.stringify(end.summary));
  if (end.error) console.error('prowl: ' + end.error);
  if (recordFile !== undefined && end.recording !== undefined) fs.writeFileSync(recordFile, end.recording);
  return end.status;
}

module.exports = {load, main};

if (require.main === module) {
  main(process.argv.slice(2)).then(status => {
    process.exitCode = status;
  }, e => {
    console.error(e);
    process.exitCode = 1;
  });
}
