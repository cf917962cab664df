// What the page's browser tests share: headless Chromium with a profile and
// a download folder of this process's own, the page's folder served on
// 127.0.0.1 at a free port, checks that count failures, and ways to read
// and wait for the widget.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = resolve(here, '../../web');
const require = createRequire(join(webDir, 'package.json'));
export const puppeteer = require('puppeteer-core');
const { serve } = await import(join(webDir, 'serve.mjs'));

let failures = 0;
export function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : `\n  ${detail}`}`);
  if (!ok) failures += 1;
  return ok;
}

// Starts the browser and the server; `body` gets { browser, url, downloads,
// openPage }. Everything is taken down after, and the process's exit status
// is the checks' verdict.
export async function withChromium(site, body, extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), `kestrova-chromium-${process.pid}-`));
  const downloads = mkdtempSync(join(tmpdir(), `kestrova-downloads-${process.pid}-`));
  const { server, url } = await serve(site);
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, pipe: true });
  async function openPage(viewport = { width: 1100, height: 720 }, setUp = async () => {}) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => check('no script error in the page', false, error.message));
    await setUp(page);
    if (viewport) await page.setViewport(viewport);
    await page.goto(url);
    await page.waitForFunction(() => window.kestrova && window.kestrova.stats.state === 'running', { timeout: 15000 });
    return page;
  }
  try {
    await body({ browser, url, downloads, openPage });
  } catch (error) {
    check('the test ran to its end', false, error.stack);
  } finally {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(downloads, { recursive: true, force: true });
  }
  console.log(failures === 0 ? 'all passed' : `${failures} failed`);
  process.exitCode = failures === 0 ? 0 : 1;
}

// Runs `body(page)` as one named part; a part that throws fails and the rest go on.
export async function part(name, body) {
  console.log(`--- ${name}`);
  try {
    await body();
  } catch (error) {
    check(name, false, error.stack);
  }
}

// Waits until the module waits for a key and the widget has drawn all it was sent.
export async function settled(page) {
  await page.waitForFunction(() => window.kestrova.idle(), { timeout: 10000, polling: 10 });
}
export async function waitForText(page, text) {
  await page.waitForFunction((t) => {
    const { buffer } = window.kestrova.terminal;
    for (let y = 0; y < 25; ++y) if (buffer.active.getLine(y).translateToString().includes(t)) return true;
    return false;
  }, { timeout: 10000, polling: 10 }, text);
}
// The 25 rows read cell by cell, trailing blanks dropped.
export async function screenRows(page) {
  return page.evaluate(() => {
    const { buffer } = window.kestrova.terminal;
    const rows = [];
    for (let y = 0; y < 25; ++y) {
      const line = buffer.active.getLine(y);
      let text = '';
      for (let x = 0; x < 80; ++x) text += line.getCell(x).getChars() || ' ';
      rows.push(text.replace(/ +$/, ''));
    }
    return rows;
  });
}
// Rows and columns count from 1.
export async function cursor(page) {
  return page.evaluate(() => {
    const { buffer } = window.kestrova.terminal;
    return [buffer.active.cursorY + 1, buffer.active.cursorX + 1];
  });
}
export async function typeAnswer(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await settled(page);
}
export async function pressWith(page, held, key) {
  for (const h of held) await page.keyboard.down(h);
  await page.keyboard.press(key);
  for (const h of [...held].reverse()) await page.keyboard.up(h);
}
export const pause = (millis) => new Promise((settle) => setTimeout(settle, millis));

// The worked example of the worksheet's tests: its 26 answers and the four
// results, worked out by hand.
export const WORKED_EXAMPLE = ['2000', '1.25', '5', '0', '0', '0', '0', '100', '0', '0', '0', '0', '1000',
  '500', '1200', '600', '100', '50', '1500', '500', '999', '2', '25', '1.5', '.5', '10000'];
export const WORKED_RESULTS = ['21000', '31200', '145299', '93099'];
