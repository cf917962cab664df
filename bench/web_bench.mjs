// Figures of the web page (built by scripts/web) in headless Chromium, each
// beside a reference page: the same xterm.js and canvas renderer, opened at
// 80x25, showing one line and echoing keys in JavaScript, with no module.
// The ratios say what the worksheet's module and page add; the times vary
// with the machine. Both pages are served with the headers that make them
// cross-origin isolated, for the browser's finest timers, and compressed, as
// a static host serves them.
//   first screen: from the navigation to the colour question painted, on a
//     first visit (a browser context of its own), again (from the service
//     worker, or the browser's cache), and on a first visit through
//     Chromium's Fast 3G and Slow 3G profiles; with the bytes on the wire
//   key to echo: a digit typed into an answer, to its echo in the widget's
//     buffer and to the frame that paints it
//   the module: its size, plain and compressed with its loader, and the
//     golden answers and a file of 200 analyses run through it under Node.js;
//     --module DIR takes the module and its loader from a build folder (one
//     built at another -DKESTROVA_WASM_OPT), --module-only measures no more
// Usage: node bench/web_bench.mjs [SITE_DIR] [--loads N] [--keys N] [--slow-loads N] [--runs N]
//          [--module DIR] [--module-only]
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(here, '../web');
const require = createRequire(join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(join(webDir, 'serve.mjs'));

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const at = argv.indexOf(name);
  return at >= 0 ? Number(argv[at + 1]) : fallback;
};
const positional = (a, i) => !a.startsWith('--') && !(i > 0 && ['--loads', '--keys', '--slow-loads', '--runs', '--module'].includes(argv[i - 1]));
const site = resolve(argv.find(positional) || 'build/web');
const moduleDir = argv.includes('--module') ? resolve(argv[argv.indexOf('--module') + 1]) : site;
const loads = option('--loads', 20);
const keys = option('--keys', 200);
const slowLoads = option('--slow-loads', 3);
const runs = option('--runs', 20);

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const median = (values) => quantile(values, 0.5);
const ms = (value) => `${value.toFixed(1)} ms`;
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
const ratio = (page, reference) => `${(page / reference).toFixed(2)}x`;

// --- Sizes ----------------------------------------------------------------
const isCopy = (name) => name.endsWith('.br') || name.endsWith('.gz');
function sizes() {
  const total = { files: 0, plain: 0, br: 0, gzip: 0 };
  let module = null;
  for (const name of readdirSync(site).filter((n) => !isCopy(n))) {
    const bytes = readFileSync(join(site, name));
    const size = { plain: bytes.length, br: brotliCompressSync(bytes).length, gzip: gzipSync(bytes, { level: 9 }).length };
    total.files += 1;
    for (const key of ['plain', 'br', 'gzip']) total[key] += size[key];
    if (name === 'kestrova.wasm') module = size;
  }
  return { total, module };
}

// --- The reference page -------------------------------------------------------
const REFERENCE_PAGE = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>reference</title>
<link rel="stylesheet" href="xterm.css"></head>
<body style="margin:0;background:#000"><div id="screen"></div>
<script src="xterm.js"></script><script src="addon-canvas.js"></script><script src="reference.js"></script></body></html>
`;
// The colour question on row 12; Enter goes to the prompt line, where digits
// echo; Home clears it.
const REFERENCE_SCRIPT = `'use strict';
const terminal = new Terminal({ cols: 80, rows: 25, fontSize: 16, customGlyphs: true, scrollback: 0, cursorBlink: true,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace' });
terminal.open(document.getElementById('screen'));
terminal.loadAddon(new CanvasAddon.CanvasAddon());
terminal.write('\\x1b[12;1HColor or Monochrome?');
terminal.onData((data) => {
  if (data === '\\r') terminal.write('\\x1b[4;7H');
  else if (data === '\\x1b[H') terminal.write('\\x1b[4;7H\\x1b[K');
  else if (!data.startsWith('\\x1b')) terminal.write(data);
});
window.kestrova = { terminal, stats: { state: 'running' }, idle: () => true };
`;
function referenceFolder(scratch) {
  const folder = join(scratch, 'reference');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder);
  for (const name of ['xterm.js', 'xterm.css', 'addon-canvas.js']) copyFileSync(join(site, name), join(folder, name));
  writeFileSync(join(folder, 'index.html'), REFERENCE_PAGE);
  writeFileSync(join(folder, 'reference.js'), REFERENCE_SCRIPT);
  return folder;
}

// --- In the browser ---------------------------------------------------------
const scratch = mkdtempSync(join(tmpdir(), `kestrova-bench-${process.pid}-`));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${join(scratch, 'profile')}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const ISOLATED = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
const servers = [];
async function serveFolder(folder, options = {}) {
  const served = await serve(folder, { headers: ISOLATED, ...options });
  servers.push(served.server);
  return served.url;
}
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, pipe: true });

// Marks the moment the colour question is drawn in the widget and painted
// (the next animation frame after the widget parsed it).
function watchFirstScreen() {
  const mark = () => requestAnimationFrame(() => { window.firstScreen = performance.now(); });
  const watch = () => {
    if (!window.kestrova) return setTimeout(watch, 0);
    const { terminal } = window.kestrova;
    const shown = () => terminal.buffer.active.getLine(11).translateToString().includes('Color or Monochrome?');
    if (shown()) return mark();  // drawn before this look: the module may start as soon as its script has run
    const seen = terminal.onWriteParsed(() => {
      if (!shown()) return;
      seen.dispose();
      mark();
    });
    return undefined;
  };
  watch();
}

// One load to the first screen in `page`: its time, the bytes on the wire
// until then, and whether its timers were the isolated ones.
async function loadOnce(page, url, network) {
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  let wire = 0;
  session.on('Network.loadingFinished', (event) => { wire += event.encodedDataLength; });
  await page.emulateNetworkConditions(network ? puppeteer.PredefinedNetworkConditions[network] : null);
  await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 120000 });
  await page.waitForFunction(() => window.firstScreen !== undefined, { timeout: 120000, polling: 5 });
  const { time, isolated } = await page.evaluate(() => ({ time: window.firstScreen, isolated: window.crossOriginIsolated }));
  await session.detach();
  return { time, wire, isolated };
}
async function newPage(context) {
  const page = await context.newPage();
  await page.setViewport({ width: 1100, height: 720 });
  await page.evaluateOnNewDocument(watchFirstScreen);
  return page;
}

// A first visit: a context of its own, so no cache of any kind.
async function firstVisit(url, network) {
  const context = await browser.createBrowserContext();
  const result = await loadOnce(await newPage(context), url, network);
  await context.close();
  return result;
}
// Visits after the first in one context: the page from its service worker
// once it has one (the reference from the browser's cache).
async function laterVisits(url, count, network = null) {
  const context = await browser.createBrowserContext();
  const first = await newPage(context);
  await loadOnce(first, url);
  await first.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.getRegistration()
    .then((registration) => registration && navigator.serviceWorker.ready));
  await first.close();
  const times = [];
  for (let i = 0; i < count; ++i) {
    const page = await newPage(context);
    times.push((await loadOnce(page, url, network)).time);
    await page.close();
  }
  await context.close();
  return times;
}

// Each digit typed into an answer, from the key's keydown to its echo in the
// widget's buffer, and to the frame that paints it.
async function keyToEcho(url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1100, height: 720 });
  await page.goto(url);
  await page.waitForFunction(() => window.kestrova && window.kestrova.stats.state === 'running');
  await page.focus('.xterm-helper-textarea');
  await page.waitForFunction(() => window.kestrova.idle());
  await page.keyboard.type('c');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.kestrova.idle() && window.kestrova.terminal.buffer.active.cursorY === 3);
  await page.evaluate(() => {
    const { terminal } = window.kestrova;
    window.echoTimes = [];
    window.paintTimes = [];
    let pressed = 0;
    let expected = 0;
    // On the window, in the capture phase: before the widget's own listener,
    // which may take the key, run the module and draw the echo before it returns.
    window.addEventListener('keydown', (event) => {
      if (event.key >= '0' && event.key <= '9') {
        pressed = performance.now();
        expected = terminal.buffer.active.cursorX;  // the digit lands where the cursor is
      }
    }, true);
    terminal.onWriteParsed(() => {
      if (!pressed) return;
      const cell = terminal.buffer.active.getLine(3).getCell(expected);
      if (!cell || cell.getChars() === ' ' || cell.getChars() === '') return;
      const started = pressed;
      pressed = 0;
      window.echoTimes.push(performance.now() - started);
      requestAnimationFrame(() => window.paintTimes.push(performance.now() - started));
    });
  });
  for (let i = 0; i < keys; ++i) {
    if (i % 40 === 0 && i > 0) {
      await page.keyboard.press('Home');
      await page.keyboard.down('Control');
      await page.keyboard.press('End');  // erases the answer, so the next digits have room
      await page.keyboard.up('Control');
      await page.waitForFunction(() => window.kestrova.idle());
    }
    const before = await page.evaluate(() => window.paintTimes.length);
    await page.keyboard.press(String(i % 10));
    await page.waitForFunction((n) => window.paintTimes.length > n && window.kestrova.idle(), { polling: 1 }, before);
  }
  const times = await page.evaluate(() => ({ echo: window.echoTimes, paint: window.paintTimes }));
  await context.close();
  return times;
}

// --- The module under Node.js -------------------------------------------------
// Its size, and with its loader plain and compressed, as they go on the wire.
function moduleSizes() {
  const wasm = readFileSync(join(moduleDir, 'kestrova.wasm'));
  const both = [wasm, readFileSync(join(moduleDir, 'kestrova.js'))];
  const sum = (compress) => both.reduce((size, bytes) => size + compress(bytes).length, 0);
  return `${wasm.length} bytes; with its loader ${sum((b) => b)}, ${sum((b) => brotliCompressSync(b))} brotli, ` +
    `${sum((b) => gzipSync(b, { level: 9 }))} gzip`;
}

// Answer files in a fresh instance of the module compiled once, as the page
// runs them: the golden answers (two analyses), and 200 analyses in one file.
async function answerRuns() {
  const createKestrova = require(join(moduleDir, 'kestrova.js'));
  const { kestrovaRunAnswers } = require(join(site, 'kestrova-answers.js'));
  const compiled = await WebAssembly.compile(readFileSync(join(moduleDir, 'kestrova.wasm')));
  const golden = readFileSync(join(here, '../tests/golden/two_analyses.answers'));
  const analysis = golden.toString('latin1').split('\n').slice(0, 28).join('\n');  // the colour, 26 figures, a key
  const many = Buffer.from(Array(200).fill(analysis).join('\ny\n') + '\nn\n', 'latin1');
  process.setMaxListeners(0);  // each instance listens for the process's uncaught errors
  const time = async (answers, count) => {
    const times = [];
    for (let i = 0; i < count + 5; ++i) {
      const started = performance.now();
      await kestrovaRunAnswers(createKestrova, compiled, answers);
      if (i >= 5) times.push(performance.now() - started);  // the first five warm the compiled code up
    }
    return times;
  };
  return { golden: await time(golden, runs), many: await time(many, Math.max(1, Math.round(runs / 5))) };
}
async function moduleFigures() {
  console.log(`WebAssembly module (${moduleDir}): ${moduleSizes()}`);
  const result = await answerRuns().catch((error) => `not measured (${error})`);
  if (typeof result === 'string') console.log(`Answer files through the module under Node.js: ${result}`);
  else console.log(`Answer files through the module under Node.js: the golden answers median ${ms(median(result.golden))} ` +
    `(${result.golden.length} runs), 200 analyses median ${ms(median(result.many))} (${result.many.length} runs)`);
}
if (argv.includes('--module-only')) {
  await moduleFigures();
  process.exit(0);
}

async function compare(what, measure) {
  const page = await measure(pageUrl);
  const reference = await measure(referenceUrl);
  console.log(`${what}: median ${ms(median(page))}, the reference page ${ms(median(reference))} (${ratio(median(page), median(reference))})`);
}

const pageUrl = await serveFolder(site);
const referenceUrl = await serveFolder(referenceFolder(scratch));
const plainUrl = await serveFolder(site, { compressing: false });
try {
  const { total } = sizes();
  console.log(`Whole folder (${total.files} files, not counting compressed copies): ${kb(total.plain)}, ${kb(total.br)} brotli, ` +
    `${kb(total.gzip)} gzip, file by file`);

  await firstVisit(pageUrl);  // fills the browser's caches of compiled code; not counted
  const visits = [];
  for (let i = 0; i < loads; ++i) visits.push(await firstVisit(pageUrl));
  const references = [];
  for (let i = 0; i < loads; ++i) references.push(await firstVisit(referenceUrl));
  const plain = await firstVisit(plainUrl);
  const timersOk = visits.every((v) => v.isolated) && references.every((v) => v.isolated);
  console.log(`Timers: ${timersOk ? 'cross-origin isolated' : 'NOT cross-origin isolated, coarse'}`);
  console.log(`On the wire to the first screen: ${kb(median(visits.map((v) => v.wire)))} compressed, ${kb(plain.wire)} not; ` +
    `the reference page ${kb(median(references.map((v) => v.wire)))} (${ratio(median(visits.map((v) => v.wire)), median(references.map((v) => v.wire)))})`);
  const first = median(visits.map((v) => v.time));
  const reference = median(references.map((v) => v.time));
  console.log(`First screen, first visit on this machine (${loads} loads): median ${ms(first)}, fastest ${ms(Math.min(...visits.map((v) => v.time)))}, ` +
    `the reference page ${ms(reference)} (${ratio(first, reference)}); not compressed ${ms(plain.time)}`);
  await compare(`First screen, later visits (${loads} loads; the page from its service worker)`, (url) => laterVisits(url, loads));
  for (const network of slowLoads > 0 ? ['Fast 3G', 'Slow 3G'] : []) {
    await compare(`First screen, first visit on ${network} (${slowLoads} loads)`, async (url) => {
      const times = [];
      for (let i = 0; i < slowLoads; ++i) times.push((await firstVisit(url, network)).time);
      return times;
    });
  }
  if (slowLoads > 0) {
    console.log(`  not compressed on Slow 3G: ${ms((await firstVisit(plainUrl, 'Slow 3G')).time)}`);
    await compare(`First screen, later visits on Slow 3G (${slowLoads} loads)`, (url) => laterVisits(url, slowLoads, 'Slow 3G'));
  }

  const page = await keyToEcho(pageUrl);
  const echo = await keyToEcho(referenceUrl);
  console.log(`Key to echo in the widget's buffer (${page.echo.length} keys): median ${ms(median(page.echo))}, ` +
    `99th percentile ${ms(quantile(page.echo, 0.99))}; the reference page ${ms(median(echo.echo))}`);
  console.log(`Key to the frame that paints it (${page.paint.length} keys): median ${ms(median(page.paint))}, ` +
    `99th percentile ${ms(quantile(page.paint, 0.99))}; the reference page ${ms(median(echo.paint))} (${ratio(median(page.paint), median(echo.paint))})`);

  await moduleFigures();
} finally {
  await browser.close();
  for (const server of servers) server.close();
  rmSync(scratch, { recursive: true, force: true });
}
