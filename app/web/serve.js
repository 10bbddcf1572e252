#!/usr/bin/env node
// A small static server for the web build:
//   node app/web/serve.js [--root DIR] [--host ADDRESS] [--port N]
// serves DIR (default build/web/site of this checkout) on ADDRESS:N (default 127.0.0.1:8000;
// --host 0.0.0.0 lets a phone on the same network in) and prints the address. Only files
// under DIR are served, with the types browsers insist on (application/wasm for the module),
// and never cached, so a rebuilt module is what the next reload gets.
// As a library: require('./serve.js').serve({root, host, port}) resolves to the listening
// server (port 0 picks a free one; server.address().port says which).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

function reply(res, status, text) {
  res.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store'});
  res.end(text + '\n');
}

function handler(root) {
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') return reply(res, 405, 'only GET and HEAD');
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      return reply(res, 400, 'bad path');
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + name);
    if (file !== root && !file.startsWith(root + path.sep)) return reply(res, 403, 'outside the site');
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) return reply(res, 404, 'not found: ' + name);
      res.writeHead(200, {
        'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-store',
      });
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file).pipe(res);
    });
  };
}

function serve({root = path.join(__dirname, '..', '..', 'build', 'web', 'site'), host = '127.0.0.1', port = 8000} = {}) {
  const site = path.resolve(root);
  const server = http.createServer(handler(site));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

function parse(argv) {
  const o = {};
  for (let i = 0; i < argv.length; ++i) {
    const [name, inline] = argv[i].split(/=(.*)/s, 2);
    const value = inline !== undefined ? inline : argv[++i];
    if (value === undefined) throw new Error(name + ' needs a value');
    if (name === '--root') o.root = value;
    else if (name === '--host') o.host = value;
    else if (name === '--port') {
      if (!/^\d+$/.test(value) || Number(value) > 65535) throw new Error('--port wants 0 to 65535, got ' + value);
      o.port = Number(value);
    } else throw new Error('unknown option ' + name);
  }
  return o;
}

module.exports = {serve};

if (require.main === module) {
  let options;
  try {
    options = parse(process.argv.slice(2));
  } catch (e) {
    console.error('serve: ' + e.message);
    process.exit(2);
  }
  if (options.root && !fs.existsSync(path.join(options.root, 'index.html'))) {
    console.error('serve: no index.html in ' + options.root);
    process.exit(2);
  }
  serve(options).then(server => {
    const {address, port} = server.address();
    const shown = address.includes(':') ? '[' + address + ']' : address;
    console.log('Prowl: http://' + shown + ':' + port + '/');
    console.log('The runner\'s bench (the bot plays, no drawing): http://' + shown + ':' + port + '/bench.html');
    if (address === '0.0.0.0' || address === '::') console.log('(every address of this machine; from a phone use its network address)');
  }, e => {
    console.error('serve: ' + e.message);
    process.exit(1);
  });
}
