// The web page in headless Chromium, driven by puppeteer-core, against the
// page's folder served on 127.0.0.1 by this test: keys typed one by one into
// the widget, the widget's buffer (characters and colours) read back.
// Usage: node browser.mjs SITE_DIR GOLDEN_DIR ARTIFACT_DIR QUESTIONS_JSON
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(here, '../../web');
const require = createRequire(join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(join(webDir, 'serve.mjs'));

const [site, golden, artifacts, questionsFile] = process.argv.slice(2).map((path) => resolve(path));
// The questions as the product's table has them, written out by the build
// (tests/web/questions_json.cpp); the golden transcript checks their wording.
const QUESTIONS = JSON.parse(readFileSync(questionsFile, 'utf8')).questions;

// The worked example of the worksheet's tests, done by hand: every figure is
// exact in binary. Echoes of figures 1 to 23 stand at the places of the
// table (row, column of the blank before the figure); figures 24 to 26 are
// not shown.
const WORKED_EXAMPLE = ['2000', '1.25', '5', '0', '0', '0', '0', '100', '0', '0', '0', '0', '1000',
  '500', '1200', '600', '100', '50', '1500', '500', '999', '2', '25', '1.5', '.5', '10000'];
const ECHO_PLACES = QUESTIONS.filter((question) => question.row !== 0).map((question) => [question.row, question.column]);
// Total fixed expense, total variable expenses, total revenue, net pre-tax earnings.
const RESULT_PLACES = [[10, 62], [17, 31], [19, 35], [21, 43]];
const WORKED_RESULTS = ['21000', '31200', '145299', '93099'];
// The second analysis: every figure different, worked out by hand in the
// worksheet's tests (2500 miles a week, 130000 a year).
const EVERY_FIGURE = ['2500', '1.5', '6', '.0625', '.125', '.03125', '.1875', '100', '300', '75', '40', '25', '1000',
  '450', '1200', '550', '80', '60', '2000', '500', '999', '2.5', '35', '1.25', '.75', '8000'];
const EVERY_FIGURE_RESULTS = ['20110', '113392.5', '165839', '32336.5'];

const YELLOW = '#ffff55';
const BROWN = '#aa5500';
const LIGHT_GREY = '#aaaaaa';
const BLACK = '#000000';

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok || !detail ? '' : `\n  ${detail}`}`);
  if (!ok) failures += 1;
  return ok;
}
const printed = (figure) => ` ${figure} `;

// --- Reading the widget -------------------------------------------------------

// Rows and columns count from 1. Colours come back as the theme's RGB, so
// the check does not depend on how the renderer asks for them.
async function cells(page, row, column, count) {
  return page.evaluate((r, c, n) => {
    const { terminal } = window.kestrova;
    const theme = terminal.options.theme;
    const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
    const paletteColour = (index) => (index < 8 ? theme[names[index]]
      : theme['bright' + names[index - 8][0].toUpperCase() + names[index - 8].slice(1)]);
    const colour = (cell, fg) => {
      const isDefault = fg ? cell.isFgDefault() : cell.isBgDefault();
      const isPalette = fg ? cell.isFgPalette() : cell.isBgPalette();
      const value = fg ? cell.getFgColor() : cell.getBgColor();
      if (isDefault) return fg ? theme.foreground : theme.background;
      if (isPalette) return paletteColour(value);
      return '#' + value.toString(16).padStart(6, '0');
    };
    const line = terminal.buffer.active.getLine(r - 1);
    const out = { text: '', fg: [], bg: [] };
    for (let x = c - 1; x < c - 1 + n; ++x) {
      const cell = line.getCell(x);
      out.text += cell.getChars() || ' ';
      let fg = colour(cell, true);
      let bg = colour(cell, false);
      if (cell.isInverse()) [fg, bg] = [bg, fg];
      out.fg.push(fg);
      out.bg.push(bg);
    }
    return out;
  }, row, column, count);
}
async function rowText(page, row) { return (await cells(page, row, 1, 80)).text; }
async function screenText(page) {
  const rows = [];
  for (let row = 1; row <= 25; ++row) rows.push((await rowText(page, row)).trimEnd());
  return rows.join('\n');
}
async function cursor(page) {
  return page.evaluate(() => {
    const { buffer } = window.kestrova.terminal;
    return [buffer.active.cursorY + 1, buffer.active.cursorX + 1];
  });
}

// Waits until the module waits for a key and the widget has drawn all it was sent.
async function settled(page) {
  await page.waitForFunction(() => window.kestrova.idle(), { timeout: 10000, polling: 10 });
}
async function waitForText(page, text) {
  await page.waitForFunction((t) => {
    const { buffer } = window.kestrova.terminal;
    for (let y = 0; y < 25; ++y) if (buffer.active.getLine(y).translateToString().includes(t)) return true;
    return false;
  }, { timeout: 10000, polling: 10 }, text);
}
async function waitForRowText(page, row, text) {
  await page.waitForFunction((r, t) => {
    const line = window.kestrova.terminal.buffer.active.getLine(r - 1);
    return line && line.translateToString().includes(t);
  }, { timeout: 10000, polling: 10 }, row, text);
}

// --- Typing -------------------------------------------------------------------

async function typeAnswer(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await settled(page);
}

// Types the answers key by key; checks each echo as it appears. Returns the
// echoes that were wrong.
async function answerAll(page, answers) {
  const wrong = [];
  for (let i = 0; i < answers.length; ++i) {
    await typeAnswer(page, answers[i]);
    if (i < ECHO_PLACES.length) {
      const [row, column] = ECHO_PLACES[i];
      const shown = (await cells(page, row, column, answers[i].length + 2)).text;
      if (shown !== printed(answers[i])) wrong.push(`figure ${i + 1} at ${row},${column}: ${JSON.stringify(shown)}`);
    }
  }
  return wrong;
}

async function expectResults(page, results, what) {
  for (let i = 0; i < RESULT_PLACES.length; ++i) {
    const [row, column] = RESULT_PLACES[i];
    const shown = (await cells(page, row, column, results[i].length + 2)).text;
    check(`${what}: result ${i + 1} at ${row},${column} is ${results[i]}`, shown === printed(results[i]), JSON.stringify(shown));
  }
}

async function colourQuestion(page, answer) {
  await waitForRowText(page, 12, 'Color or Monochrome?');
  await settled(page);
  await typeAnswer(page, answer);
  await waitForRowText(page, 4, QUESTIONS[0].prompt);
  await settled(page);
}

// --- The browser --------------------------------------------------------------

const profile = mkdtempSync(join(tmpdir(), `kestrova-chromium-${process.pid}-`));
const downloads = mkdtempSync(join(tmpdir(), `kestrova-downloads-${process.pid}-`));
mkdirSync(artifacts, { recursive: true });
const { server, url } = await serve(site);
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, pipe: true });

const foreignRequests = [];
// What the page's content policy refused, in every page of these tests.
const refused = [];
async function openPage(viewport = { width: 1100, height: 720 }) {
  const page = await browser.newPage();
  await page.exposeFunction('reportRefusal', (what) => refused.push(what));
  await page.evaluateOnNewDocument(() => document.addEventListener('securitypolicyviolation',
    (event) => window.reportRefusal(`${event.violatedDirective} ${event.blockedURI} ${event.sourceFile}:${event.lineNumber}`)));
  page.on('pageerror', (error) => check('no script error in the page', false, error.message));
  page.on('request', (request) => {
    const where = request.url();
    if (!where.startsWith(url) && !where.startsWith('data:') && !where.startsWith('blob:')) foreignRequests.push(where);
  });
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.kestrova && window.kestrova.stats.state === 'running', { timeout: 15000 });
  await page.focus('.xterm-helper-textarea');
  return page;
}

async function section(name, body) {
  console.log(`--- ${name}`);
  let page = null;
  try {
    page = await body((p) => { page = p; return p; });
  } catch (error) {
    check(name, false, error.stack);
    if (page) console.log(await screenText(page).catch(() => ''));
  } finally {
    if (page) await page.close().catch(() => {});
  }
}

try {
  await section('the worked example, then Y and a second analysis in monochrome', async (keep) => {
    const page = keep(await openPage());
    check('the widget is 80 columns by 25 rows', await page.evaluate(() => {
      const t = window.kestrova.terminal;
      return t.cols === 80 && t.rows === 25;
    }));
    await colourQuestion(page, 'c');
    const frame = await cells(page, 1, 5, 3);
    check('the frame is drawn with box-drawing characters', frame.text === '╔══', JSON.stringify(frame.text));
    check('in yellow on brown', frame.fg.every((c) => c === YELLOW) && frame.bg.every((c) => c === BROWN),
      `${frame.fg} on ${frame.bg}`);

    const wrong = await answerAll(page, WORKED_EXAMPLE);
    check('every figure is echoed at its place', wrong.length === 0, wrong.join('\n  '));
    const echo = await cells(page, 5, 22, 6);
    // A blank's foreground shows nowhere: only the digits' is checked.
    check('an echo is yellow on brown', echo.fg.slice(1, 5).every((c) => c === YELLOW) && echo.bg.every((c) => c === BROWN),
      `${echo.fg} on ${echo.bg}`);
    await expectResults(page, WORKED_RESULTS, 'worked example');
    const screenshot = join(artifacts, 'results-screen.png');
    await page.screenshot({ path: screenshot });
    check(`a screenshot of the results is kept (${screenshot})`, readFileSync(screenshot).subarray(1, 4).toString() === 'PNG');

    await page.keyboard.press('Space');  // any key after the results
    await waitForText(page, 'Perform another (Y/N Then press enter):');
    await settled(page);
    await typeAnswer(page, 'Y');
    await colourQuestion(page, 'm');
    const wrongAgain = await answerAll(page, EVERY_FIGURE);
    check('the second analysis echoes every figure', wrongAgain.length === 0, wrongAgain.join('\n  '));
    await expectResults(page, EVERY_FIGURE_RESULTS, 'second analysis');

    await page.keyboard.press('Space');
    await waitForText(page, 'Perform another (Y/N Then press enter):');
    await typeAnswer(page, 'N');
    await page.waitForFunction(() => window.kestrova.stats.state === 'ended', { timeout: 10000 });
    check('N ends the run with status 0', await page.evaluate(() => window.kestrova.stats.lastStatus) === 0);
    check('the screen is cleared', (await screenText(page)).trim() === '', await screenText(page));
    await page.keyboard.press('x');  // a key starts a new run, without a reload
    await colourQuestion(page, 'm');
    check('a key after the end starts a second run in the same page',
      await page.evaluate(() => window.kestrova.stats.runs) === 2);
    return page;
  });

  await section('monochrome: the terminal\'s own colours', async (keep) => {
    const page = keep(await openPage());
    await colourQuestion(page, 'm');
    const frame = await cells(page, 1, 5, 3);
    check('the frame is drawn', frame.text === '╔══', JSON.stringify(frame.text));
    check('in light grey on black', frame.fg.every((c) => c === LIGHT_GREY) && frame.bg.every((c) => c === BLACK),
      `${frame.fg} on ${frame.bg}`);
    return page;
  });

  await section('editing keys, Ins and its cursor shapes, the bell, Ctrl-T', async (keep) => {
    const page = keep(await openPage());
    await colourQuestion(page, 'c');
    const bells = await page.evaluate(() => window.kestrova.stats.bells);
    await typeAnswer(page, '0');  // the miles per week must be greater than 0
    check('a refused figure sounds the bell', await page.evaluate(() => window.kestrova.stats.bells) === bells + 1);

    check('the cursor is an underline while typing over', await page.evaluate(() => window.kestrova.terminal.options.cursorStyle) === 'underline');
    await page.keyboard.press('Insert');
    await settled(page);
    check('Ins makes it a block', await page.evaluate(() => window.kestrova.terminal.options.cursorStyle) === 'block');
    await page.keyboard.press('Insert');
    await settled(page);
    check('and Ins again an underline', await page.evaluate(() => window.kestrova.terminal.options.cursorStyle) === 'underline');

    // Each answer typed with editing keys, and the figure it must leave
    // (worked out by hand), for the questions in turn.
    const edits = [
      { keys: ['1', '2', '3', '4', 'Home', 'Delete', 'End', 'Backspace', '0', '0'], figure: '2300' },
      { keys: ['9', '9', 'Escape', '1', '.', '5'], figure: '1.5' },
      { keys: ['4', '5', 'ArrowLeft', 'Insert', '1', 'Insert', 'ArrowRight', '7'], figure: '4157' },
      { keys: ['8', '8', '8', 'ArrowLeft', 'ArrowLeft', 'ControlLeft+End', '2'], figure: '82' },
    ];
    for (let i = 0; i < edits.length; ++i) {
      for (const key of edits[i].keys) {
        if (key.includes('+')) {
          const [held, pressed] = key.split('+');
          await page.keyboard.down(held);
          await page.keyboard.press(pressed);
          await page.keyboard.up(held);
        } else {
          await page.keyboard.press(key);
        }
        // A lone Esc is told apart by a pause: the next key waits until the
        // module has taken it as Esc and waits for a key again.
        if (key === 'Escape') await settled(page);
      }
      await page.keyboard.press('Enter');
      await settled(page);
      const [row, column] = ECHO_PLACES[i];
      const shown = (await cells(page, row, column, edits[i].figure.length + 2)).text;
      check(`editing keys ${edits[i].keys.join(' ')} leave ${edits[i].figure}`, shown === printed(edits[i].figure), JSON.stringify(shown));
    }

    await page.keyboard.type('12');
    await page.keyboard.down('Control');
    await page.keyboard.press('t');
    await page.keyboard.up('Control');
    await settled(page);
    const keyLine = Array.from({ length: 10 }, (_, i) => String(i + 1).padEnd(8)).join('');
    check('Ctrl-T shows the function-key line on row 25', (await rowText(page, 25)) === keyLine, JSON.stringify(await rowText(page, 25)));
    await page.click('[data-send="ctrl-t"]');
    await settled(page);
    check('the page\'s Ctrl-T button hides it again', (await rowText(page, 25)).trim() === '', JSON.stringify(await rowText(page, 25)));
    check('and the answer being typed stays', (await rowText(page, 4)).includes('ex. .21:12 '), JSON.stringify(await rowText(page, 4)));
    return page;
  });

  await section('Ctrl-C: *Break*, the end pause, a new run', async (keep) => {
    const page = keep(await openPage());
    await colourQuestion(page, 'c');
    await page.keyboard.type('12');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.kestrova.terminal.buffer.active.getLine(
      window.kestrova.terminal.buffer.active.cursorY).translateToString().includes('Hit any key to return to system'),
    { timeout: 10000, polling: 10 });
    const text = await screenText(page);
    check('the break is reported', text.includes('*Break*'), text);
    check('the run waits at the end pause', await page.evaluate(() => window.kestrova.stats.state) === 'running');
    await settled(page);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.kestrova.stats.state === 'ended', { timeout: 10000 });
    check('a key ends it with status 130', await page.evaluate(() => window.kestrova.stats.lastStatus) === 130);
    check('the last screen stays', (await screenText(page)).includes('*Break*'));
    await page.click('#restart');
    await colourQuestion(page, 'c');
    check('the button starts a new run', await page.evaluate(() => window.kestrova.stats.runs) === 2);
    await page.keyboard.type('7');
    await page.click('[data-send="ctrl-break"]');
    await waitForText(page, 'Hit any key to return to system');
    check('the page\'s Ctrl-Break button breaks too', (await screenText(page)).includes('*Break*'));
    return page;
  });

  await section('the error report', async (keep) => {
    const page = keep(await openPage());
    await colourQuestion(page, 'c');
    const answers = [...WORKED_EXAMPLE];
    answers[0] = '1E+37';
    answers[18] = '1E+37';
    answers[19] = '0';
    for (const answer of answers) {
      await page.keyboard.type(answer);
      await page.keyboard.press('Enter');
      await settled(page);
    }
    await waitForRowText(page, 8, 'Hit any key to return to system');
    const report = (await cells(page, 6, 1, 44)).text;
    check('an overflow in the results is reported', report === 'Overflow in module DOMATH   at address 0004:', JSON.stringify(report));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.kestrova.stats.state === 'ended', { timeout: 10000 });
    check('and ends with status 6', await page.evaluate(() => window.kestrova.stats.lastStatus) === 6);
    return page;
  });

  await section('an answer file and its transcript', async (keep) => {
    const page = keep(await openPage());
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const chooser = await page.$('#answers');
    await chooser.uploadFile(join(golden, 'two_analyses.answers'));
    await page.waitForFunction(() => !document.getElementById('transcript').hidden, { timeout: 10000 });
    const expected = readFileSync(join(golden, 'two_analyses.transcript'));
    let downloaded = null;
    for (let tries = 0; tries < 100 && !downloaded; ++tries) {
      const done = readdirSync(downloads).filter((name) => !name.endsWith('.crdownload'));
      if (done.length > 0) downloaded = readFileSync(join(downloads, done[0]));
      else await new Promise((settle) => setTimeout(settle, 50));
    }
    check('the transcript is downloaded', downloaded !== null);
    check('byte for byte the golden transcript', downloaded !== null && Buffer.compare(downloaded, expected) === 0,
      downloaded && `${downloaded.length} bytes against ${expected.length}`);
    check('the widget\'s own run goes on meanwhile', await page.evaluate(() => window.kestrova.stats.state) === 'running');

    // Beside it, the table of results (kestrova --csv) of the same file.
    await page.waitForFunction(() => !document.getElementById('table').hidden, { timeout: 10000 });
    await page.click('#table');
    let table = null;
    for (let tries = 0; tries < 100 && !table; ++tries) {
      const done = readdirSync(downloads).filter((name) => name.endsWith('.csv'));
      if (done.length > 0) table = readFileSync(join(downloads, done[0])).toString('utf8');
      else await new Promise((settle) => setTimeout(settle, 50));
    }
    const rows = table === null ? [] : table.split('\r\n');
    check('the table of results is downloaded as two_analyses.csv', table !== null);
    check('its header and a row for each analysis, each ended by CR LF',
      rows.length === 4 && rows[0].startsWith('Analysis,Miles per week,') && rows[3] === '', JSON.stringify(table));
    check('the rows hold the answers and results', rows[1]?.startsWith('1,2000,1.25,5,') &&
      rows[2]?.endsWith(',36140,91236,276900,149524'), JSON.stringify(rows.slice(1)));

    // A file dropped on the screen, cut inside its second answer: the run
    // stops with "Input past end of file", status 62.
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['c\n20'], 'short.answers'));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => document.getElementById('transcript').textContent.includes('short.answers'), { timeout: 10000 });
    const link = await page.$eval('#transcript', (a) => a.textContent);
    check('a dropped file is run too, and its status shown', link.includes('status 62'), link);
    let short = null;
    for (let tries = 0; tries < 100 && !short; ++tries) {
      const done = readdirSync(downloads).filter((name) => name.startsWith('short') && !name.endsWith('.crdownload'));
      if (done.length > 0) short = readFileSync(join(downloads, done[0])).toString('latin1');
      else await new Promise((settle) => setTimeout(settle, 50));
    }
    check('its transcript ends with the report', short !== null && /Input past end of file in module \S+ +at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$/.test(short),
      JSON.stringify(short && short.slice(-120)));

    // A file saved as UTF-16 text: refused, and the answer files' status line says why.
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array([0xff, 0xfe, 0x63, 0, 0x0a, 0])], 'unicode.answers'));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    const refusal = 'kestrova: the answers are UTF-16 text; save them as plain text and run again';
    const said = await page.waitForFunction((text) => document.getElementById('answer-run').textContent === text,
      { timeout: 10000 }, refusal).then(() => true, () => false);
    check('a UTF-16 file is refused on the status line', said, await page.$eval('#answer-run', (s) => s.textContent));
    return page;
  });

  await section('the font follows the window; the console stays 80x25', async (keep) => {
    const page = keep(await openPage({ width: 700, height: 450 }));
    const fits = () => page.evaluate(() => {
      const shown = window.kestrova.terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
      const box = document.getElementById('screen').getBoundingClientRect();
      return { width: shown.width, height: shown.height, size: window.kestrova.terminal.options.fontSize, box: [box.width, box.height],
        window: [window.innerWidth, window.innerHeight], cols: window.kestrova.terminal.cols, rows: window.kestrova.terminal.rows };
    });
    await new Promise((settle) => setTimeout(settle, 200));
    const small = await fits();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.waitForFunction((size) => window.kestrova.terminal.options.fontSize > size, { timeout: 5000 }, small.size);
    await new Promise((settle) => setTimeout(settle, 200));
    const large = await fits();
    // The heading and the buttons take their share: the screen fills its box one way.
    check('a small window gets a small font, and the screen fits in it',
      small.width <= small.window[0] && small.height <= small.window[1]
        && (small.width > small.box[0] * 0.9 || small.height > small.box[1] * 0.9),
      JSON.stringify(small));
    check('a large window a large one', large.size > small.size * 1.8 && large.width <= large.window[0] && large.height <= large.window[1],
      JSON.stringify(large));
    check('80 columns by 25 rows either way', small.cols === 80 && small.rows === 25 && large.cols === 80 && large.rows === 25);
    return page;
  });
  check('the page fetches nothing from anywhere but its own folder', foreignRequests.length === 0, foreignRequests.join(' '));
  check('the page\'s content policy refused nothing in all these runs, answer files and downloads', refused.length === 0, refused.join('\n  '));
  const policy = readFileSync(join(site, 'index.html'), 'utf8').match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
  const directives = policy ? policy[1].split(';').map((d) => d.trim()) : [];
  const strict = ["default-src 'self'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self' 'unsafe-inline'", "img-src 'self'",
    "worker-src 'self'", "connect-src 'self'", "base-uri 'none'", "form-action 'none'"];
  check('the page carries a content policy at least this strict', strict.every((d) => directives.includes(d)) &&
    directives.every((d) => !/\*|data:|blob:|https?:|'unsafe-eval'/.test(d)), policy ? policy[1] : 'no policy');
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
}

console.log(failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
