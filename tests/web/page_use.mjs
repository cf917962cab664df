// The page as people use it, in headless Chromium: a phone with a touch
// screen, copying, leaving the page, the keyboard alone, and assistive
// software (the accessibility tree and axe-core). Screenshots of the phone
// are kept in ARTIFACT_DIR.
// Usage: node page_use.mjs SITE_DIR GOLDEN_DIR ARTIFACT_DIR
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  WORKED_EXAMPLE, WORKED_RESULTS, check, cursor, part, pause, pressWith, screenRows, settled,
  typeAnswer, waitForText, webDir, withChromium,
} from './chromium.mjs';

const [site, golden, artifacts] = process.argv.slice(2).map((path) => resolve(path));
mkdirSync(artifacts, { recursive: true });
const BROWN = [0xaa, 0x55, 0x00];

// --- Reading the page ---------------------------------------------------------

// The cursor's cell on the page, and whether all of it can be seen: inside
// the screen's box (less its scroll bars) and inside the window.
async function cursorCell(page) {
  return page.evaluate(() => {
    const { terminal } = window.kestrova;
    const shown = document.querySelector('.xterm-screen').getBoundingClientRect();
    const box = document.getElementById('screen');
    const outer = box.getBoundingClientRect();
    const width = shown.width / 80;
    const height = shown.height / 25;
    const left = shown.left + terminal.buffer.active.cursorX * width;
    const top = shown.top + terminal.buffer.active.cursorY * height;
    const seen = {
      left: Math.max(outer.left + box.clientLeft, 0), top: Math.max(outer.top + box.clientTop, 0),
      right: Math.min(outer.left + box.clientLeft + box.clientWidth, innerWidth),
      bottom: Math.min(outer.top + box.clientTop + box.clientHeight, innerHeight),
    };
    const inView = left >= seen.left - 0.5 && top >= seen.top - 0.5
      && left + width <= seen.right + 0.5 && top + height <= seen.bottom + 0.5;
    return { rowPx: height, at: [Math.round(left), Math.round(top)], inView };
  });
}
async function keysSentBy(page, action) {
  await page.evaluate(() => { window.kestrova.keysSent = []; });
  await action();
  await pause(50);
  return page.evaluate(() => window.kestrova.keysSent.splice(0));
}
async function clipboard(page) { return page.evaluate(() => navigator.clipboard.readText()); }
// Every text in the accessibility tree, joined.
async function accessibleText(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  return names.join('\n');
}
async function colourAnswer(page, answer) {
  await waitForText(page, 'Color or Monochrome?');
  await settled(page);
  await typeAnswer(page, answer);
  await waitForText(page, 'Enter miles per week:');
  await settled(page);
}
const focused = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return active === window.kestrova.terminal.textarea ? 'terminal' : (active.id || active.textContent.trim());
});
// Where a cell's centre is on the page (rows and columns from 1).
async function cellCentre(page, row, column) {
  return page.evaluate((r, c) => {
    const shown = document.querySelector('.xterm-screen').getBoundingClientRect();
    return [shown.left + (c - 0.5) * shown.width / 80, shown.top + (r - 0.5) * shown.height / 25];
  }, row, column);
}
// The colour of the cursor layer's pixels in the cursor's cell, once the
// blinking cursor is drawn, as [r, g, b].
async function cursorColour(page) {
  return page.waitForFunction(() => {
    const { terminal } = window.kestrova;
    const layer = document.querySelector('.xterm-cursor-layer');
    const cellWidth = layer.width / 80;
    const cellHeight = layer.height / 25;
    const x = Math.floor(terminal.buffer.active.cursorX * cellWidth);
    const y = Math.floor(terminal.buffer.active.cursorY * cellHeight);
    const pixels = layer.getContext('2d').getImageData(x, y, Math.ceil(cellWidth), Math.ceil(cellHeight)).data;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i + 3] === 255) return [pixels[i], pixels[i + 1], pixels[i + 2]];
    return false;
  }, { timeout: 5000, polling: 20 }).then((handle) => handle.jsonValue());
}
function contrast(a, b) {
  const luminance = (rgb) => rgb.map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

await withChromium(site, async ({ url, openPage }) => {
  // --- A phone in portrait: rows, the cursor, touch keys -------------------------
  for (const [width, height] of [[390, 844], [360, 740]]) {
    await part(`a phone, ${width}x${height} with touch`, async () => {
      const viewport = { width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
      const page = await openPage(viewport);
      const first = await cursorCell(page);
      console.log(`${width}x${height}: rows ${first.rowPx.toFixed(2)} px; the cursor's cell at ${first.at} ${first.inView ? 'in view' : 'out of view'}`);
      check('rows at least 11 px high', first.rowPx >= 11, `${first.rowPx} px`);
      check('the cursor in view at the colour question', first.inView, JSON.stringify(first));
      check('touch screens get the row of keys', await page.$eval('#touch-keys', (keys) => getComputedStyle(keys).display !== 'none'));

      if (width === 390) {
        // Each touch key sends what the widget sends for the key itself.
        const keys = [['Enter', 'Enter'], ['Backspace', 'Backspace'], ['Del', 'Delete'], ['Ins', 'Insert'],
          ['Left', 'ArrowLeft'], ['Right', 'ArrowRight'], ['Home', 'Home'], ['End', 'End'], ['Esc', 'Escape']];
        for (const [name, key] of keys) {
          const typed = await keysSentBy(page, () => page.keyboard.press(key));
          await settled(page);
          const tapped = await keysSentBy(page, () => page.tap(`#touch-keys button[aria-label="${name}"]`));
          await settled(page);
          check(`the touch key ${name} sends ${JSON.stringify(String.fromCharCode(...typed))}, as the key does`,
            typed.length > 0 && JSON.stringify(tapped) === JSON.stringify(typed), JSON.stringify(tapped));
        }
        const ctrlT = await keysSentBy(page, () => pressWith(page, ['Control'], 't'));
        const tappedT = await keysSentBy(page, () => page.tap('#touch-keys button[aria-label="Ctrl-T"]'));
        check('the touch key Ctrl-T sends what Ctrl-T does', JSON.stringify(ctrlT) === JSON.stringify(tappedT) && ctrlT.length === 1,
          `${ctrlT} against ${tappedT}`);
        check('the focus stays in the terminal after a tap', await focused(page) === 'terminal', await focused(page));
        await settled(page);
      }

      await page.keyboard.press('Escape');
      await settled(page);
      await typeAnswer(page, 'c');
      await waitForText(page, 'Enter miles per week:');
      await settled(page);
      // Text composed on a soft keyboard, then a digit too many taken back
      // with its Backspace: a keydown the widget cannot read, then the
      // browser's own edit of the empty text area.
      const session = await page.createCDPSession();
      const composed = await keysSentBy(page, async () => {
        await session.send('Input.imeSetComposition', { text: '2', selectionStart: 1, selectionEnd: 1 });
        await session.send('Input.imeSetComposition', { text: '20', selectionStart: 2, selectionEnd: 2 });
        await session.send('Input.insertText', { text: '200' });
      });
      check('composed text is sent once it is committed', String.fromCharCode(...composed) === '200', JSON.stringify(composed));
      await page.keyboard.type('09');
      // Soft keyboards leave the text area empty between words; the widget
      // reads a Backspace from the text area getting shorter, so there it sees none.
      await page.evaluate(() => { window.kestrova.terminal.textarea.value = ''; });
      const softBackspace = await keysSentBy(page, () => session.send('Input.dispatchKeyEvent', {
        type: 'keyDown', windowsVirtualKeyCode: 229, key: 'Unidentified', commands: ['deleteBackward'],
      }));
      check('a soft keyboard\'s Backspace sends one Backspace', JSON.stringify(softBackspace) === '[127]', JSON.stringify(softBackspace));
      const out = [];
      for (let i = 0; i < WORKED_EXAMPLE.length; ++i) {
        if (i > 0) await page.keyboard.type(WORKED_EXAMPLE[i]);
        await page.keyboard.press('Enter');
        await settled(page);
        const cell = await cursorCell(page);
        if (!cell.inView) out.push(`after answer ${i + 1}, the cursor at ${(await cursor(page)).join(',')}`);
      }
      check('the cursor\'s cell in view after every answer', out.length === 0, out.join('\n  '));
      const rows = await screenRows(page);
      check('the soft Backspace left 2000', rows[4].slice(21, 27) === ' 2000 ', JSON.stringify(rows[4]));
      check('the results are worked out', rows[9].includes(WORKED_RESULTS[0]) && rows[20].includes(WORKED_RESULTS[3]), rows.join('\n'));
      await page.screenshot({ path: join(artifacts, `phone-${width}x${height}-results.png`) });

      // The whole screen on demand, and back to following the cursor.
      await page.tap('#whole');
      await pause(100);
      const whole = await page.evaluate(() => {
        const shown = document.querySelector('.xterm-screen').getBoundingClientRect();
        const box = document.getElementById('screen').getBoundingClientRect();
        return shown.left >= box.left && shown.right <= box.right + 0.01 && shown.top >= box.top && shown.bottom <= box.bottom + 0.01;
      });
      check('"Whole screen" shows all of it', whole);
      await page.screenshot({ path: join(artifacts, `phone-${width}x${height}-whole.png`) });
      await page.tap('#whole');
      await pause(100);
      check('and pressed again, rows of 11 px come back', (await cursorCell(page)).rowPx >= 11);
      await page.close();
    });
  }

  // Mobile emulation above ratio 1 composites canvases unreliably in
  // screenshots (parts of the page come out blank), so the phones above run
  // at ratio 1; at ratio 3 what the widget drew is read from its canvas.
  await part('a phone at ratio 3', async () => {
    const page = await openPage({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await colourAnswer(page, 'c');
    const cell = await cursorCell(page);
    check('rows at least 11 px high, the cursor in view', cell.rowPx >= 11 && cell.inView, JSON.stringify(cell));
    const drawn = await page.evaluate(() => {
      const layer = document.querySelector('.xterm-text-layer');
      const pixels = layer.getContext('2d').getImageData(0, 0, layer.width, layer.height).data;
      let painted = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] === 255) painted += 1;
      return { painted, all: pixels.length / 4, width: layer.width, expected: Math.round(layer.getBoundingClientRect().width * 3) };
    });
    check('the widget painted every pixel of its canvas, at three device pixels to the CSS pixel',
      drawn.painted === drawn.all && Math.abs(drawn.width - drawn.expected) <= 1, JSON.stringify(drawn));
    await page.close();
  });

  await part('the touch Break key breaks', async () => {
    const page = await openPage({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await colourAnswer(page, 'c');
    await page.keyboard.type('12');
    await page.tap('#touch-keys button[aria-label="Ctrl-Break"]');
    await waitForText(page, '*Break*');
    check('*Break* is reported', true);
    await page.close();
  });

  // --- Copying ----------------------------------------------------------------------
  await part('copying a selection, Ctrl-C without one, the whole screen', async () => {
    const page = await openPage();
    await page.browserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await colourAnswer(page, 'c');
    await page.keyboard.type('12');
    // The panel's title, selected with the mouse: row 2, columns 27 to 51.
    const rows = await screenRows(page);
    const title = rows[1].slice(26, 51);
    check('the title is where the selection goes', title === 'JOX Kestrova analysis 1.0', JSON.stringify(title));
    const [fromX, fromY] = await cellCentre(page, 2, 27);
    const [toX, toY] = await cellCentre(page, 2, 51.9);  // the right end of column 51
    await page.mouse.move(fromX - 2, fromY);
    await page.mouse.down();
    await page.mouse.move(toX, toY, { steps: 5 });
    await page.mouse.up();
    for (const held of [['Control'], ['Control', 'Shift'], ['Meta']]) {
      await page.evaluate(() => navigator.clipboard.writeText(''));
      const sent = await keysSentBy(page, () => pressWith(page, held, 'c'));
      check(`${held.join('-')}-C with a selection copies it`, await clipboard(page) === title, JSON.stringify(await clipboard(page)));
      check('and the program sees no key', sent.length === 0, JSON.stringify(sent));
    }
    check('the run goes on', !(await screenRows(page)).join('\n').includes('*Break*'));

    await page.evaluate(() => window.kestrova.terminal.clearSelection());
    await pressWith(page, ['Control'], 'c');
    await waitForText(page, 'Hit any key to return to system');
    const broken = await screenRows(page);
    check('without a selection Ctrl-C is the break', broken.join('\n').includes('*Break*'));
    await settled(page);
    await page.click('#copy-screen');
    await pause(100);
    const copied = await clipboard(page);
    check('"Copy screen" copies the 25 lines, trailing blanks dropped', copied === broken.join('\n') + '\n',
      JSON.stringify(copied.slice(0, 300)));
    check('25 lines', copied.split('\n').length === 26 && copied.split('\n').every((line) => !line.endsWith(' ')));
    await page.close();
  });

  // --- Leaving ---------------------------------------------------------------------
  await part('leaving the page', async () => {
    const page = await openPage();
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.dismiss(); });
    const reload = async () => {
      const before = await page.evaluate(() => performance.timeOrigin);
      await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
      await pause(500);
      return page.evaluate(() => performance.timeOrigin).catch(() => null).then((after) => after !== before);
    };
    await waitForText(page, 'Color or Monochrome?');
    await page.keyboard.type('x');  // a key, so the page may ask
    check('at the colour question the page reloads without asking', await reload() && dialogs.length === 0, dialogs.join(' '));
    await page.waitForFunction(() => window.kestrova && window.kestrova.stats.state === 'running', { timeout: 15000 });
    await page.focus('.xterm-helper-textarea');
    await colourAnswer(page, 'c');
    await page.keyboard.type('20');
    const reloaded = await reload();
    check('during an analysis it asks first', dialogs.join(' ') === 'beforeunload' && !reloaded, `${dialogs} ${reloaded}`);
    check('and, told to stay, the analysis is still there', (await screenRows(page)).join('\n').includes('Enter miles per week:20'));
    await pressWith(page, ['Control'], 'c');
    await waitForText(page, 'Hit any key to return to system');
    await settled(page);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.kestrova.stats.state === 'ended', { timeout: 10000 });
    const status = await page.$eval('#status', (s) => s.textContent);
    check('the status line says in words how the run ended', status.startsWith('Stopped by Ctrl-Break (status 130).'), status);
    check('after the end it reloads without asking', await reload() && dialogs.length === 1, dialogs.join(' '));
    await page.close();
  });

  // --- The keyboard alone ----------------------------------------------------------
  await part('Tab, Ctrl-M and the answer-file button', async () => {
    const page = await openPage();
    await waitForText(page, 'Color or Monochrome?');
    await settled(page);
    check('the terminal has the focus', await focused(page) === 'terminal');
    const tab = await keysSentBy(page, () => page.keyboard.press('Tab'));
    check('Tab is the terminal\'s', JSON.stringify(tab) === '[9]' && await focused(page) === 'terminal', JSON.stringify(tab));
    await page.keyboard.press('Backspace');
    await pressWith(page, ['Control'], 'm');
    check('Ctrl-M: the status line says Tab moves focus', (await page.$eval('#status', (s) => s.textContent)).includes('Tab moves focus'));
    await page.keyboard.press('Tab');
    const next = await focused(page);
    check('Tab moves the focus out of the terminal', next !== 'terminal', next);
    await pressWith(page, ['Shift'], 'Tab');
    check('Shift-Tab moves it back', await focused(page) === 'terminal', await focused(page));
    const enter = await keysSentBy(page, () => page.keyboard.press('Enter'));
    check('Enter stays Enter', JSON.stringify(enter) === '[13]', JSON.stringify(enter));
    let reached = null;
    for (let i = 0; i < 20 && reached !== 'choose'; ++i) {
      await page.keyboard.press('Tab');
      reached = await focused(page);
    }
    check('Tab reaches the answer-file button', reached === 'choose', reached);
    const choosing = page.waitForFileChooser({ timeout: 5000 });
    await pause(200);  // the browser is told to hand the chooser over before the key goes
    await page.keyboard.press('Enter');
    const chooser = await choosing;
    check('which opens the file chooser', Boolean(chooser));
    await chooser.accept([join(golden, 'two_analyses.answers')]);
    await page.waitForFunction(() => !document.getElementById('transcript').hidden, { timeout: 20000 });
    const link = await page.$eval('#transcript', (a) => a.textContent);
    check('and the file is run', link.includes('Finished (status 0)'), link);
    await page.focus('.xterm-helper-textarea');
    await pressWith(page, ['Control'], 'm');
    check('Ctrl-M again gives Tab back to the terminal', !(await page.$eval('#status', (s) => s.textContent)).includes('Tab moves focus'));
    await page.close();
  });

  // --- Assistive software ---------------------------------------------------------
  await part('what the screen says reaches the accessibility tree; axe-core', async () => {
    const page = await openPage();
    // Evaluated, not added as a script element: the page's content policy refuses inline scripts.
    await page.evaluate(readFileSync(join(webDir, 'node_modules/axe-core/axe.min.js'), 'utf8'));
    const findings = [];
    const axe = async (when) => {
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.length })));
      console.log(`axe-core ${when}: ${found.length ? found.map((v) => `${v.id} (${v.impact}, ${v.nodes})`).join(', ') : 'no findings'}`);
      findings.push(...found.filter((v) => v.impact === 'serious' || v.impact === 'critical'));
    };
    await waitForText(page, 'Color or Monochrome?');
    await settled(page);
    check('the colour question is in the tree', (await accessibleText(page)).includes('Color or Monochrome?'));
    await axe('at the colour question');
    await colourAnswer(page, 'c');
    check('the first question is announced', (await page.$eval('#announce', (a) => a.textContent)).includes('Enter miles per week:'));
    await typeAnswer(page, '12abc');
    check('a refusal is in the tree', (await accessibleText(page)).includes('Redo from start'));
    // Loaded and empty miles that do not add up to the miles per week.
    for (const answer of [...WORKED_EXAMPLE.slice(0, 19), '400']) await typeAnswer(page, answer);
    await waitForText(page, 'Loaded and empty miles do not equal miles per week');
    check('the mileage message is in the tree', (await accessibleText(page)).includes('Loaded and empty miles do not equal miles per week'));
    await page.keyboard.press('Space');
    await settled(page);
    await typeAnswer(page, '1500');
    await typeAnswer(page, '500');
    for (const answer of WORKED_EXAMPLE.slice(20)) await typeAnswer(page, answer);
    await waitForText(page, 'Net Pre-Tax Earnings.');
    const said = await accessibleText(page);  // the text view is closed: this is what was announced
    const labels = [['Total Fixed Expense.', WORKED_RESULTS[0]], ['Total Variable Expenses.', WORKED_RESULTS[1]],
      ['Total Revenue.', WORKED_RESULTS[2]], ['Net Pre-Tax Earnings.', WORKED_RESULTS[3]]];
    for (const [label, figure] of labels) {
      check(`the result "${label} ${figure}" is announced`, said.includes(`${label} ${figure}`),
        await page.$eval('#announce', (a) => a.textContent));
    }
    check('the live region is polite', await page.$eval('#announce', (a) => a.getAttribute('aria-live')) === 'polite');
    await axe('at the results');
    await page.click('#text-view');
    await page.click('#help summary');
    const tree = await accessibleText(page);
    check('"Screen as text" puts the whole screen in the tree', tree.includes('╚═════') && tree.includes('Net Pre-Tax Earnings.   93099'),
      tree.split('\n').filter((line) => line.includes('JOX') || line.includes('Net')).join('\n'));
    await axe('with the text view and the help open');
    check('axe-core: no serious or critical finding', findings.length === 0, JSON.stringify(findings));
    await page.close();
  });

  // --- The cursor against brown ----------------------------------------------------
  await part('both cursor shapes stand out against brown', async () => {
    const page = await openPage();
    await colourAnswer(page, 'c');
    const underline = await cursorColour(page);
    check(`the underline cursor ${underline} at least 3:1 against brown`, contrast(underline, BROWN) >= 3, contrast(underline, BROWN).toFixed(2));
    await page.keyboard.press('Insert');
    await settled(page);
    const block = await cursorColour(page);
    check(`the block cursor ${block} at least 3:1 against brown`, contrast(block, BROWN) >= 3, contrast(block, BROWN).toFixed(2));
    await page.close();
  });
});
