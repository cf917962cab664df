// The last steps of building the page's folder, once scripts/web has copied
// its files in: the icons, the module's size for the progress bar, the
// service worker's list of files with their digests and the build's
// version, and the brotli and gzip copies a static host may send. Prints
// what the folder weighs, unless --quiet.
//   node web/site.mjs SITE_DIR [--quiet]
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { iconPng } from './icon.mjs';

export const SERVICE_WORKER = 'kestrova-sw.js';
const COPIES = ['.br', '.gz'];
const isCopy = (name) => COPIES.some((suffix) => name.endsWith(suffix));
// Images are compressed already: no copies of them.
const worthCompressing = (name) => !name.endsWith('.png');

const digest = (bytes) => createHash('sha256').update(bytes).digest('base64');

// The service worker keeps every file of the page but itself, each checked
// against its digest, in a cache named after the build: a digest of them all.
function stampServiceWorker(site) {
  const names = readdirSync(site).filter((name) => !isCopy(name) && name !== SERVICE_WORKER).sort();
  const files = names.map((name) => [name, `sha256-${digest(readFileSync(join(site, name)))}`]);
  const build = createHash('sha256').update(JSON.stringify(files)).digest('hex').slice(0, 16);
  const path = join(site, SERVICE_WORKER);
  const stamped = readFileSync(path, 'utf8')
    .replace(/^const BUILD = .*;$/m, `const BUILD = '${build}';`)
    .replace(/^const FILES = .*;$/m, `const FILES = ${JSON.stringify(files)};`);
  writeFileSync(path, stamped);
  return build;
}

function compressAll(site) {
  for (const name of readdirSync(site).filter(isCopy)) rmSync(join(site, name));
  for (const name of readdirSync(site).filter(worthCompressing)) {
    const bytes = readFileSync(join(site, name));
    writeFileSync(join(site, name + '.br'), brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }));
    writeFileSync(join(site, name + '.gz'), gzipSync(bytes, { level: 9 }));
  }
}

// Bytes of the page's files, and of what a compressing host sends for them.
export function weigh(site) {
  const weight = { files: 0, plain: 0, br: 0, gzip: 0, module: {} };
  const size = (name) => readFileSync(join(site, name)).length;
  for (const name of readdirSync(site).filter((n) => !isCopy(n))) {
    const plain = size(name);
    const compressed = worthCompressing(name) ? [size(name + '.br'), size(name + '.gz')] : [plain, plain];
    weight.files += 1;
    weight.plain += plain;
    weight.br += compressed[0];
    weight.gzip += compressed[1];
    if (name === 'kestrova.wasm') weight.module = { plain, br: compressed[0], gzip: compressed[1] };
  }
  return weight;
}

// Finishes the folder; returns the build's version.
export function finishSite(folder) {
  const site = resolve(folder);
  const icon = (size) => writeFileSync(join(site, `icon-${size}.png`), iconPng(size));
  icon(192);
  icon(512);
  const moduleSize = readFileSync(join(site, 'kestrova.wasm')).length;
  const page = join(site, 'index.html');
  writeFileSync(page, readFileSync(page, 'utf8').replace(/(<progress id="progress"[^>]* max=")[^"]*"/, `$1${moduleSize}"`));
  const build = stampServiceWorker(site);
  compressAll(site);
  return build;
}

const kb = (bytes) => `${Math.round(bytes / 1000)} kB`;

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const site = process.argv[2];
  finishSite(site);
  const w = weigh(site);
  if (!process.argv.includes('--quiet')) {
    console.log(`The page is in ${site}/: ${w.files} files, ${kb(w.plain)}, ${kb(w.br)} brotli, ${kb(w.gzip)} gzip;`);
    console.log(`its WebAssembly module ${kb(w.module.plain)}, ${kb(w.module.br)} brotli, ${kb(w.module.gzip)} gzip.`);
  }
}
