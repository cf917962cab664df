// Figures of the web page (built by scripts/web) in headless Chromium:
// page load to the first screen, key-to-echo time, and the size of the
// WebAssembly module and of the whole folder, plain and gzip-compressed.
// Usage: node bench/web_bench.mjs [SITE_DIR] [--loads N] [--keys N]
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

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
const site = resolve(argv.find((a, i) => !a.startsWith('--') && !(i > 0 && argv[i - 1].startsWith('--'))) || 'build/web');
const loads = option('--loads', 20);
const keys = option('--keys', 200);

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const ms = (value) => `${value.toFixed(1)} ms`;

// --- Sizes ----------------------------------------------------------------
function sizes() {
  const files = readdirSync(site);
  let plain = 0;
  let gzip = 0;
  for (const name of files) {
    const bytes = readFileSync(join(site, name));
    plain += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
  }
  const wasm = readFileSync(join(site, 'kestrova.wasm'));
  return { files: files.length, plain, gzip, wasmPlain: wasm.length, wasmGzip: gzipSync(wasm, { level: 9 }).length };
}

// --- In the browser ---------------------------------------------------------
const profile = mkdtempSync(join(tmpdir(), `kestrova-bench-${process.pid}-`));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const { server, url } = await serve(site);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, pipe: true });

// From the start of navigation to the colour question drawn in the widget
// and painted (the next animation frame after the widget parsed it).
async function loadTime() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 720 });
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('DOMContentLoaded', () => {
      const watch = () => {
        if (!window.kestrova) return setTimeout(watch, 0);
        const { terminal } = window.kestrova;
        const seen = terminal.onWriteParsed(() => {
          if (!terminal.buffer.active.getLine(11).translateToString().includes('Color or Monochrome?')) return;
          seen.dispose();
          requestAnimationFrame(() => { window.firstScreen = performance.now(); });
        });
        return undefined;
      };
      watch();
    });
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.firstScreen !== undefined, { timeout: 15000, polling: 5 });
  const time = await page.evaluate(() => window.firstScreen);
  await page.close();
  return time;
}

// Each digit typed into an answer, from the key's keydown to its echo in the
// widget's buffer, and to the frame that paints it.
async function keyToEcho() {
  const page = await browser.newPage();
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
  await page.close();
  return times;
}

try {
  const size = sizes();
  console.log(`WebAssembly module: ${size.wasmPlain} bytes, ${size.wasmGzip} gzip-compressed`);
  console.log(`Whole folder (${size.files} files): ${size.plain} bytes, ${size.gzip} gzip-compressed file by file`);

  await loadTime();  // the first load fills the browser's caches of compiled code; not counted
  const times = [];
  for (let i = 0; i < loads; ++i) times.push(await loadTime());
  console.log(`Page load to the first screen (${loads} loads): median ${ms(quantile(times, 0.5))}, ` +
    `fastest ${ms(Math.min(...times))}, slowest ${ms(Math.max(...times))}`);

  const { echo, paint } = await keyToEcho();
  console.log(`Key to echo in the widget's buffer (${echo.length} keys): median ${ms(quantile(echo, 0.5))}, ` +
    `99th percentile ${ms(quantile(echo, 0.99))}`);
  console.log(`Key to the frame that paints it (${paint.length} keys): median ${ms(quantile(paint, 0.5))}, ` +
    `99th percentile ${ms(quantile(paint, 0.99))}`);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
