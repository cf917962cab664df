// How the page arrives, in headless Chromium: on a slow link the module's
// request starts before the scripts have come, with progress shown and the
// keys disabled; the page can be installed; once loaded it loads and runs
// with the server stopped, and a new build replaces the old one whole; a
// folder that is broken says why. Each folder is a copy of the built one,
// served by this test on a port of its own.
// Usage: node loading.mjs SITE_DIR
import { cpSync, mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(here, '../../web');
const require = createRequire(join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(join(webDir, 'serve.mjs'));
const { finishSite } = await import(join(webDir, 'site.mjs'));

const site = resolve(process.argv[2]);
const scratch = mkdtempSync(join(tmpdir(), `kestrova-loading-${process.pid}-`));

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : `\n  ${detail}`}`);
  if (!ok) failures += 1;
  return ok;
}

// A copy of the built folder, changed by `change(folder)`.
let copies = 0;
function copySite(change = () => {}) {
  const folder = join(scratch, `site-${++copies}`);
  cpSync(site, folder, { recursive: true });
  change(folder);
  return folder;
}
// Removes a file and the compressed copies of it.
const removeFile = (folder, name) => ['', '.br', '.gz'].forEach((suffix) => rmSync(join(folder, name + suffix), { force: true }));

const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${join(scratch, 'profile')}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, pipe: true });

const servers = [];
async function serveCopy(folder, options) {
  const served = await serve(folder, options);
  servers.push(served.server);
  return served;
}
function stop(server) {
  server.closeAllConnections();
  return new Promise((settle) => server.close(settle));
}

// A page of a context of its own: its own caches and service workers. The
// browser's own context, where a page can be installed, for `installable`.
async function newPage(installable) {
  const page = installable ? await browser.newPage() : await (await browser.createBrowserContext()).newPage();
  page.on('pageerror', (error) => console.log(`  (script error in the page: ${error.message})`));
  page.on('dialog', (dialog) => dialog.accept());  // leaving an analysis under way: yes
  await page.setViewport({ width: 1100, height: 720 });
  return page;
}
const running = (page, timeout = 15000) => page.waitForFunction(() => window.kestrova && window.kestrova.stats.state === 'running', { timeout });
async function rowHas(page, row, text, timeout = 10000) {
  await page.waitForFunction((r, t) => {
    const line = window.kestrova.terminal.buffer.active.getLine(r - 1);
    return line && line.translateToString().includes(t);
  }, { timeout, polling: 10 }, row, text);
}
async function answer(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.kestrova.idle(), { timeout: 10000, polling: 10 });
}

async function section(name, body) {
  console.log(`--- ${name}`);
  let page = null;
  try {
    await body(async (installable) => { page = await newPage(installable); return page; });
  } catch (error) {
    check(name, false, error.stack);
  } finally {
    if (page) await (page.browserContext() === browser.defaultBrowserContext() ? page.close() : page.browserContext().close()).catch(() => {});
  }
}

// The worked example of the worksheet's tests; its net pre-tax earnings.
const WORKED_EXAMPLE = ['2000', '1.25', '5', '0', '0', '0', '0', '100', '0', '0', '0', '0', '1000',
  '500', '1200', '600', '100', '50', '1500', '500', '999', '2', '25', '1.5', '.5', '10000'];
async function analysis(page) {
  await rowHas(page, 12, 'Color or Monochrome?');
  await page.focus('.xterm-helper-textarea');
  await answer(page, 'c');
  for (const figure of WORKED_EXAMPLE) await answer(page, figure);
  await rowHas(page, 21, ' 93099 ');
}

// What the page shows while it loads, looked at as soon as part of the
// module has come: the keys' state and whether the bar shows the download.
function whileLoading(page) {
  return page.waitForFunction(() => {
    const bar = document.getElementById('progress');
    if (!bar || bar.value === 0 || (window.kestrova && window.kestrova.stats.state !== 'loading')) return false;
    const controls = [...document.querySelectorAll('#bar button, #bar input')].filter((c) => c.id !== 'restart');
    return { disabled: controls.every((c) => c.matches(':disabled')), shown: bar.offsetWidth > 0, max: bar.max };
  }, { timeout: 30000, polling: 5 }).then((handle) => handle.jsonValue());
}

try {
  const { url } = await serveCopy(site);

  await section('on a slow link the module is asked for at once, and the page shows how far it has come', async (open) => {
    const page = await open();
    await page.emulateNetworkConditions(puppeteer.PredefinedNetworkConditions['Fast 3G']);
    const seen = whileLoading(page);
    await page.goto(url);
    const loading = await seen;
    check('until the program runs the keys are disabled', loading.disabled, JSON.stringify(loading));
    check('and a bar shows the module\'s download', loading.shown && loading.max > 100000, JSON.stringify(loading));
    await running(page, 30000);
    const times = await page.evaluate(() => {
      const entries = performance.getEntriesByType('resource');
      return {
        module: entries.find((e) => e.name.endsWith('/kestrova.wasm')).startTime,
        scripts: Math.max(...entries.filter((e) => e.initiatorType === 'script').map((e) => e.responseEnd)),
      };
    });
    check('the module\'s request starts before the scripts have finished loading', times.module < times.scripts, JSON.stringify(times));
    const after = await page.evaluate(() => ({
      enabled: [...document.querySelectorAll('#bar button:not([hidden]), #bar input')].every((c) => !c.matches(':disabled')),
      bar: document.getElementById('progress').offsetWidth,
    }));
    check('once it runs the keys work and the bar is gone', after.enabled && after.bar === 0, JSON.stringify(after));
  });

  await section('the page can be installed', async (open) => {
    const page = await open(true);
    await page.goto(url);
    await running(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    check('Chromium reports no installability errors', installabilityErrors.length === 0, JSON.stringify(installabilityErrors));
    const { errors } = await session.send('Page.getAppManifest');
    check('nor errors in the manifest', errors.length === 0, JSON.stringify(errors));
  });

  await section('offline after one visit; a new build replaces the old one whole', async (open) => {
    const folder = copySite();
    const first = await serveCopy(folder);
    const port = first.server.address().port;
    const page = await open();
    await page.goto(first.url);
    await running(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await stop(first.server);
    await page.reload();
    await running(page);
    await analysis(page);
    check('with the server stopped the page loads again and an analysis runs', true);
    const offline = await page.evaluate(async () => {
      const result = await window.kestrova.runAnswerFile(new File(['c\n20'], 'short.answers'));
      return result && result.status;
    });
    check('and so does an answer file, with all it needs from the offline copy', offline === 62, `status ${offline}`);

    // The next build: its page and its loader marked, so the test sees which build each came from.
    writeFileSync(join(folder, 'index.html'), readFileSync(join(folder, 'index.html'), 'utf8')
      .replace('<title>', '<meta name="test-build" content="next">\n<title>'));
    writeFileSync(join(folder, 'kestrova-load.js'), readFileSync(join(folder, 'kestrova-load.js'), 'utf8') + "\nwindow.testBuild = 'next';\n");
    finishSite(folder);
    const again = await serveCopy(folder, { port });
    check('the server is back on the same port', again.server.address().port === port);
    const build = () => page.evaluate(() => ({
      page: document.querySelector('meta[name="test-build"]') ? 'next' : 'old',
      loader: window.testBuild || 'old',
    }));
    await page.reload();
    await running(page);
    const whileInstalling = await build();
    check('the first load after a new build runs the old build whole', whileInstalling.page === 'old' && whileInstalling.loader === 'old',
      JSON.stringify(whileInstalling));
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration && registration.waiting !== null;
    }, { timeout: 15000, polling: 100 });
    await page.reload();
    await running(page);
    const next = await build();
    check('the next load runs the new one whole', next.page === 'next' && next.loader === 'next', JSON.stringify(next));
    const alone = await page.waitForFunction(async () => (await caches.keys()).filter((name) => name.startsWith('kestrova ')).length === 1,
      { timeout: 10000, polling: 100 }).then(() => true, () => false);
    check('and the old build\'s files are gone', alone);
  });

  // Each broken folder on a server of its own, and what its page must say.
  const broken = [
    { name: 'xterm.js missing', change: (f) => removeFile(f, 'xterm.js'), says: /^xterm\.js could not be loaded, so the worksheet cannot start: reload/ },
    { name: 'kestrova.js missing', change: (f) => removeFile(f, 'kestrova.js'), says: /^kestrova\.js could not be loaded/ },
    { name: 'kestrova.wasm missing', change: (f) => removeFile(f, 'kestrova.wasm'), says: /^kestrova\.wasm could not be loaded \(the server answered 404\)/ },
    {
      name: 'kestrova.wasm cut short',
      change: (f) => { removeFile(f, 'kestrova.wasm.br'); removeFile(f, 'kestrova.wasm.gz'); truncateSync(join(f, 'kestrova.wasm'), 100000); },
      says: /^kestrova\.wasm is damaged or cut short \(100000 of \d+ bytes/,
    },
    {
      name: 'a script that fails while the page starts',
      change: (f) => { removeFile(f, 'kestrova-page.js.br'); removeFile(f, 'kestrova-page.js.gz'); writeFileSync(join(f, 'kestrova-page.js'), 'createKestrova(;\n'); },
      says: /^The worksheet failed while starting \(.*(SyntaxError|Unexpected)/,
    },
    { name: 'a browser without WebAssembly', before: () => { delete globalThis.WebAssembly; }, says: /^This browser cannot run the worksheet: it has no WebAssembly/ },
  ];
  for (const { name, change, before, says } of broken) {
    await section(`a page that cannot load says why: ${name}`, async (open) => {
      const { url: where } = await serveCopy(change ? copySite(change) : site);
      const page = await open();
      if (before) await page.evaluateOnNewDocument(before);
      await page.goto(where);
      const shown = await page.waitForFunction(() => {
        const status = document.getElementById('status').textContent;
        return status !== 'Loading…' && status;
      }, { timeout: 5000 }).then((handle) => handle.jsonValue(), () => 'Loading… for 5 s');
      check(`within seconds: ${JSON.stringify(shown)}`, says.test(shown));
      const usable = await page.evaluate(() => [...document.querySelectorAll('button, input, label, #progress')]
        .filter((c) => c.offsetWidth > 0).map((c) => c.textContent || c.id));
      check('and nothing that looks usable is left', usable.length === 0, usable.join(', '));
    });
  }

  await section('a page opened as a file says to serve it', async (open) => {
    const page = await open();
    await page.goto(pathToFileURL(join(site, 'index.html')).href);
    const shown = await page.$eval('#status', (s) => s.textContent);
    check('the message for a file:// address', shown === 'kestrova.wasm could not be loaded: serve this folder from a web server (see the README).', shown);
  });
} finally {
  await browser.close();
  await Promise.all(servers.map((server) => (server.listening ? stop(server) : null)));
  rmSync(scratch, { recursive: true, force: true });
}

console.log(failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
