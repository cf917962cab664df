// A static server for the page's folder, as a static host serves it: the
// files' types, brotli or gzip (the `.br` or `.gz` copy beside a file when
// the build made one, compressed here otherwise), ETags, and Cache-Control
// that makes the browser ask again each time, so a new build's service
// worker is found at the next visit. Serves files only, never outside the
// folder. What `scripts/web --serve` runs, and what the tests and the
// benchmark start for themselves (on port 0: a free port of their own).
//   node web/serve.mjs FOLDER [--port N] [--host ADDRESS]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

// The same port at every start keeps the page's origin, and with it its
// offline copy and its install, from one start to the next.
export const DEFAULT_PORT = 8437;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};
// Images are compressed already.
const COMPRESSED = new Set(['.png']);
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encoding to send: brotli before gzip, as the browser accepts them.
function chooseEncoding(accepted) {
  const offered = new Set((accepted || '').split(',').map((part) => part.trim().split(';')[0]).filter(Boolean));
  return ENCODINGS.find(([name]) => offered.has(name)) || null;
}

function compress(body, encoding) {
  return encoding === 'br'
    ? brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 5 } })
    : gzipSync(body, { level: 6 });
}

// The bytes to send for a file and an encoding: its copy from the build,
// or compressed here once for each version of the file.
const made = new Map();
async function encoded(file, info, [encoding, suffix]) {
  const copy = await stat(file + suffix).catch(() => null);
  if (copy && copy.isFile() && copy.mtimeMs >= info.mtimeMs) return { body: await readFile(file + suffix), tag: copy.mtimeMs };
  const key = `${file}\0${encoding}\0${info.mtimeMs}\0${info.size}`;
  if (!made.has(key)) made.set(key, compress(await readFile(file), encoding));
  return { body: made.get(key), tag: info.mtimeMs };
}

function handler(root, { compressing, headers: extra }) {
  return async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    const info = await stat(file).catch(() => null);
    if (!info || !info.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
      return;
    }
    const type = extname(file);
    const encoding = compressing && !COMPRESSED.has(type) ? chooseEncoding(request.headers['accept-encoding']) : null;
    const { body, tag } = encoding ? await encoded(file, info, encoding) : { body: null, tag: info.mtimeMs };
    const etag = `"${info.size}-${Math.floor(tag)}${encoding ? '-' + encoding[0] : ''}"`;
    const headers = {
      'Content-Type': TYPES[type] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: etag,
      'Last-Modified': info.mtime.toUTCString(),
      'X-Content-Type-Options': 'nosniff',
      ...extra,
    };
    if (compressing && !COMPRESSED.has(type)) headers.Vary = 'Accept-Encoding';
    if (encoding) headers['Content-Encoding'] = encoding[0];
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, headers).end();
      return;
    }
    const sent = body || await readFile(file);
    headers['Content-Length'] = sent.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : sent);
  };
}

function listen(server, port, host) {
  return new Promise((settle, fail) => {
    const failed = (error) => fail(error);
    server.once('error', failed);
    server.listen(port, host, () => {
      server.off('error', failed);
      settle();
    });
  });
}

// Serves FOLDER; resolves to { server, url } once listening. Port 0 takes
// any free port; another port, when taken, the next free one after it.
// `compressing: false` serves every file as it is; `headers` are added to
// every answer.
export async function serve(folder, { port = 0, host = '127.0.0.1', compressing = true, headers = {} } = {}) {
  const server = createServer(handler(resolve(folder), { compressing, headers }));
  for (let tried = 0; ; ++tried) {
    try {
      await listen(server, port === 0 ? 0 : port + tried, host);
      break;
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || port === 0 || tried >= 50) throw error;
    }
  }
  const shownHost = host.includes(':') ? `[${host}]` : host;
  return { server, url: `http://${shownHost}:${server.address().port}/` };
}

// Where a page served on every address can be opened from another machine.
function addresses(port) {
  return Object.values(networkInterfaces()).flat()
    .filter((entry) => entry && !entry.internal && entry.family === 'IPv4')
    .map((entry) => `http://${entry.address}:${port}/`);
}

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '::1']);

function parseArguments(argv) {
  const options = { folder: '.', port: DEFAULT_PORT, host: '127.0.0.1' };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--port') options.port = Number(argv[++i]);
    else if (argv[i] === '--host') options.host = argv[++i];
    else options.folder = argv[i];
  }
  if (!Number.isInteger(options.port) || options.port < 1 || options.port > 65535 || !options.host) {
    console.error('usage: node web/serve.mjs FOLDER [--port N] [--host ADDRESS]');
    process.exit(2);
  }
  return options;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { folder, port, host } = parseArguments(process.argv.slice(2));
  const { server, url } = await serve(folder, { port, host });
  const served = server.address().port;
  if (served !== port) console.log(`Port ${port} is taken; using ${served}.`);
  console.log(`Serving ${folder} at ${url} (Ctrl-C stops it)`);
  if (!LOOPBACK.has(host)) {
    const everywhere = host === '0.0.0.0' || host === '::';
    const where = everywhere ? addresses(served) : [url];
    if (where.length > 0) console.log(`Open it from another device at ${where.join(' or ')}.`);
    console.log(`Anyone who can reach ${everywhere ? 'any address of this machine' : host} (this network, and more if it ` +
      'lets them through) can open the page. A plain http:// page on an address other than localhost is not a secure ' +
      'context: the browser keeps no offline copy, offers no install and gives no clipboard there; those work at ' +
      `http://localhost:${served}/ on this machine, or behind https.`);
  }
}
