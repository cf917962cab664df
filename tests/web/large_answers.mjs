// A 10 MB answer file through the page: the transcript (about half a
// gigabyte) downloaded whole (at the link's first click, or its second where
// the browser gave the first up; the file run again where the browser could
// not keep the transcript) and byte for byte what the native program
// writes for the same file, the page never stalled for 200 ms or more (the
// longest gap of a 10 ms timer), progress shown on the way; the link stays,
// a second click saves it again, and a run that fails says so on the page.
// Usage: node large_answers.mjs SITE_DIR GOLDEN_DIR NATIVE_PROGRAM
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { check, pause, withChromium } from './chromium.mjs';

const [site, golden, native] = process.argv.slice(2).map((path) => resolve(path));
const STALL_LIMIT_MS = 200;
const SIZE = 10 * 1024 * 1024;

// The first analysis of the golden answers, then "y" for another, again and
// again to 10 MB; the last one ends with "n".
function largeAnswers() {
  const lines = readFileSync(join(golden, 'two_analyses.answers'), 'latin1').split('\n');
  const analysis = lines.slice(0, lines.indexOf('y') + 1).join('\n') + '\n';
  const text = analysis.repeat(Math.ceil(SIZE / analysis.length));
  return Buffer.from(text.slice(0, -2) + 'n\n', 'latin1');
}

function sameFiles(a, b) {
  if (statSync(a).size !== statSync(b).size) return `sizes ${statSync(a).size} and ${statSync(b).size}`;
  const [fa, fb] = [openSync(a, 'r'), openSync(b, 'r')];
  const [ba, bb] = [Buffer.alloc(1 << 22), Buffer.alloc(1 << 22)];
  try {
    for (let at = 0; ; at += ba.length) {
      const na = readSync(fa, ba, 0, ba.length, at);
      const nb = readSync(fb, bb, 0, bb.length, at);
      if (na !== nb || Buffer.compare(ba.subarray(0, na), bb.subarray(0, nb)) !== 0) return `they differ in the 4 MB from byte ${at}`;
      if (na === 0) return null;
    }
  } finally {
    closeSync(fa);
    closeSync(fb);
  }
}

const work = mkdtempSync(join(tmpdir(), `kestrova-large-${process.pid}-`));
const answersPath = join(work, 'large.answers');
const nativePath = join(work, 'native.transcript');
writeFileSync(answersPath, largeAnswers());
const out = openSync(nativePath, 'w');
const ran = spawnSync(native, [], { stdio: [openSync(answersPath, 'r'), out, 'inherit'] });
closeSync(out);
console.log(`${statSync(answersPath).size} bytes of answers; the native program wrote ${statSync(nativePath).size} bytes, status ${ran.status}`);

try {
  await withChromium(site, async ({ openPage, downloads }) => {
    const page = await openPage();
    const session = await page.createCDPSession();
    const finished = new Map();  // download guid: its last state
    session.on('Browser.downloadProgress', (event) => { if (event.state !== 'inProgress') finished.set(event.guid, event.state); });
    await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
    const failedRun = () => page.$eval('#answer-run', (said) => (said.textContent.startsWith('The run of') ? said.textContent : null))
      .catch(() => null);
    // Waits for a download that `start` begins to finish, or for the page to
    // say that the run failed.
    const download = async (start, limitMs) => {
      const before = new Set(finished.keys());
      await start();
      for (let waited = 0; waited < limitMs; waited += 100) {
        const guid = [...finished.keys()].find((key) => !before.has(key));
        if (guid) return { guid, state: finished.get(guid) };
        const failed = await failedRun();
        if (failed) return { guid: null, state: `not started: ${failed}` };
        await pause(100);
      }
      return { guid: null, state: `not finished after ${limitMs / 1000} s` };
    };

    // The page's longest gap between ticks of a 10 ms timer, from now on;
    // and what the page says while the file runs.
    await page.evaluate(() => {
      window.longestGap = 0;
      let last = performance.now();
      setInterval(() => {
        const now = performance.now();
        window.longestGap = Math.max(window.longestGap, now - last);
        last = now;
      }, 10);
      window.progressSeen = [];
      const watched = document.getElementById('answer-run');
      if (watched) new MutationObserver(() => window.progressSeen.push(watched.textContent)).observe(watched, { childList: true, characterData: true, subtree: true });
    });
    // Where the browser could not keep half a gigabyte (its store for large
    // Blobs fails now and then on a busy machine), the page says so and the
    // user runs the file again: the test does too, once, and says so.
    const outcomes = [];
    let saved = null;
    for (let attempt = 1; attempt <= 2 && !saved; ++attempt) {
      const result = await download(() => page.$('#answers').then((chooser) => chooser.uploadFile(answersPath)), 240000);
      let outcome = result.state;
      if (result.state === 'completed') saved = join(downloads, result.guid);
      // A page cannot see what became of a download; where the browser gave
      // one up, the link is there to be clicked again, as the page says.
      if (result.guid && result.state !== 'completed') {
        const again = await download(() => page.click('#transcript'), 60000);
        outcome += `, then at the second click ${again.state}`;
        if (again.state === 'completed') saved = join(downloads, again.guid);
      }
      outcomes.push(outcome);
      if (!result.state.includes('could not keep')) break;
    }
    const longest = await page.evaluate(() => window.longestGap);
    const difference = saved ? sameFiles(saved, nativePath) : outcomes.at(-1);
    console.log(`10 MB answer file: the longest stall ${longest.toFixed(0)} ms; the download ${outcomes.join('; run again: ')}${difference ? ` (${difference})` : ', byte for byte the native transcript'}`);
    check(`the page never stalls for ${STALL_LIMIT_MS} ms`, longest < STALL_LIMIT_MS, `${longest.toFixed(0)} ms`);
    check('the whole transcript is downloaded, byte for byte the native program\'s', difference === null, difference);
    if (saved) rmSync(saved, { force: true });
    const progress = await page.evaluate(() => window.progressSeen);
    check('progress is shown', progress.some((text) => /[0-9,]+ bytes of transcript so far/.test(text)), progress.slice(-3).join(' | '));
    const link = await page.$eval('#transcript', (a) => ({ hidden: a.hidden, text: a.textContent }));
    check('the link says how the run ended', !link.hidden && link.text.includes(`Finished (status ${ran.status})`), JSON.stringify(link));
    check('and that it can be clicked again', (await page.$eval('#answer-run', (s) => s.textContent)).includes('If nothing was saved, click again'));

    // A second click saves the same again, here with the small golden file.
    await download(() => page.$('#answers').then((chooser) => chooser.uploadFile(join(golden, 'two_analyses.answers'))), 20000);
    const again = await download(() => page.click('#transcript'), 20000);
    check('a second click on the link saves the transcript again',
      again.state === 'completed' && readFileSync(join(downloads, again.guid)).equals(readFileSync(join(golden, 'two_analyses.transcript'))),
      again.state);

    // A file cut inside an answer.
    await page.evaluate(() => window.kestrova.runAnswerFile(new File(['c\n20'], 'cut.answers')));
    const cut = await page.$eval('#transcript', (a) => a.textContent);
    check('a cut file\'s link says so in words, with the line', cut.includes('cut.answers: The answer file ended in the middle of an analysis at line 2 (status 62)'), cut);
    // A tractor payment whose yearly sum overflows: the results are worked
    // out after the last answer, line 27 (the colour is line 1), and the run
    // stops there.
    const overflow = 'c\n2000\n1.25\n5\n' + '0\n'.repeat(9) + '3E38\n' + '0\n'.repeat(5) + '1500\n500\n' + '0\n'.repeat(6);
    await page.evaluate((text) => window.kestrova.runAnswerFile(new File([text], 'overflow.answers')), overflow);
    const stopped = await page.$eval('#transcript', (a) => a.textContent);
    check('an error\'s link names its line', stopped.includes('overflow.answers: Stopped by an error at line 27 (status 6)'), stopped);

    // A run the worker cannot do, as when the file cannot be read.
    await page.evaluate(() => window.kestrova.runAnswerFile({ name: 'unreadable.answers' }));
    const said = await page.$eval('#answer-run', (s) => s.textContent);
    check('a run that fails is said on the page', said.startsWith('The run of unreadable.answers failed'), said);
    await page.close();
  });
} finally {
  rmSync(work, { recursive: true, force: true });
}
