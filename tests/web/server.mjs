// The page's server (web/serve.mjs) as a browser meets it: each file with its
// type, brotli or gzip as asked, the build's compressed copy or one made
// here, answers that make the browser ask again, nothing outside the
// folder; a port that is taken gives the next free one; serving beyond this
// machine says who can reach the page and what it loses there.
// Usage: node server.mjs SITE_DIR
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const serveScript = resolve(here, '../../web/serve.mjs');
const { serve } = await import(serveScript);
const site = resolve(process.argv[2]);

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : `\n  ${detail}`}`);
  if (!ok) failures += 1;
}

function get(url, headers = {}) {
  return new Promise((settle, fail) => {
    request(url, { headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => settle({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
    }).on('error', fail).end();
  });
}
const decode = { br: brotliDecompressSync, gzip: gunzipSync, undefined: (body) => body };

const { server, url } = await serve(site);
try {
  // Each file as asked for, and what must come back.
  const cases = [
    { path: 'kestrova.wasm', accept: 'gzip, deflate, br, zstd', encoding: 'br', type: 'application/wasm' },
    { path: 'kestrova.wasm', accept: 'gzip', encoding: 'gzip', type: 'application/wasm' },
    { path: 'xterm.js', accept: '', encoding: undefined, type: 'text/javascript; charset=utf-8' },
    { path: 'kestrova.webmanifest', accept: 'br', encoding: 'br', type: 'application/manifest+json' },
    { path: 'icon-512.png', accept: 'br, gzip', encoding: undefined, type: 'image/png' },
    { path: '', file: 'index.html', accept: 'br', encoding: 'br', type: 'text/html; charset=utf-8' },
  ];
  for (const { path, file = path, accept, encoding, type } of cases) {
    const answer = await get(url + path, { 'Accept-Encoding': accept });
    const same = answer.status === 200 && Buffer.compare(decode[encoding](answer.body), readFileSync(join(site, file))) === 0;
    check(`/${path} asked with "${accept}": ${encoding || 'as it is'}, ${type}, the file's bytes`,
      same && answer.headers['content-encoding'] === encoding && answer.headers['content-type'] === type,
      `${answer.status} ${answer.headers['content-encoding']} ${answer.headers['content-type']}`);
    check(`/${path}: the browser asks again each time, by its ETag`, answer.headers['cache-control'] === 'no-cache' &&
      (await get(url + path, { 'Accept-Encoding': accept, 'If-None-Match': answer.headers.etag })).status === 304);
  }
  const sent = await get(url + 'kestrova-load.js', { 'Accept-Encoding': 'br' });
  check('the build\'s brotli copy is what is sent', Buffer.compare(sent.body, readFileSync(join(site, 'kestrova-load.js.br'))) === 0);
  for (const [path, status] of [['nothing-here.js', 404], ['..%2f..%2fCMakeLists.txt', 403]]) {
    check(`/${path} answers ${status}`, (await get(url + path)).status === status);
  }
} finally {
  server.close();
}

// A port taken by someone else: the next free one.
const blocker = createServer();
await new Promise((settle) => blocker.listen(0, '127.0.0.1', settle));
const taken = blocker.address().port;
const next = await serve(site, { port: taken });
check('a port that is taken gives the next free one', next.server.address().port > taken && next.server.address().port <= taken + 50,
  `${taken} then ${next.server.address().port}`);
next.server.close();
blocker.close();

// Served on every address: what the server says. Port 0 is never passed on
// the command line, so a port is picked free first.
const probe = createServer();
await new Promise((settle) => probe.listen(0, '0.0.0.0', settle));
const port = probe.address().port;
await new Promise((settle) => probe.close(settle));
const child = spawn(process.execPath, [serveScript, site, '--port', String(port), '--host', '0.0.0.0']);
const said = await new Promise((settle) => {
  let text = '';
  child.stdout.on('data', (part) => {
    text += part;
    if (text.includes('not a secure context')) settle(text);
  });
  child.on('exit', () => settle(text));
  setTimeout(() => settle(text), 5000);
});
child.kill();
check('--host 0.0.0.0 says who can reach the page', /Anyone who can reach any address of this machine \(this network, and more if it lets them through\) can open the page/.test(said), said);
check('and that plain http there keeps no offline copy, no install and no clipboard',
  /not a secure context: the browser keeps no offline copy, offers no install and gives no clipboard there/.test(said), said);

console.log(failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
