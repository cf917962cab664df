// The whole 80x25 screen inside its box and inside the window, nothing of it
// cut, at common window sizes and a few random ones (the seed is printed;
// KESTROVA_SEED sets it), each at device pixel ratios 1 to 3. One page per
// ratio is resized from size to size, so every fit after the first is the
// page's fit on a resize.
// Usage: node fit.mjs SITE_DIR
import { resolve } from 'node:path';
import { check, withChromium } from './chromium.mjs';

const site = resolve(process.argv[2]);
const RATIOS = [1, 1.25, 1.5, 2, 3];
const COMMON = [[800, 500], [800, 600], [1024, 600], [1024, 768], [1280, 720], [1280, 800], [1280, 1024],
  [1360, 768], [1366, 768], [1440, 900], [1536, 864], [1600, 900], [1680, 1050], [1920, 969], [1920, 1080],
  [2560, 1440]];

// A small generator of its own, so that a seed gives the same sizes anywhere.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const seed = Number(process.env.KESTROVA_SEED || Date.now() % 1000000);
const random = generator(seed);
const between = (low, high) => low + Math.floor(random() * (high - low + 1));
const RANDOM = Array.from({ length: 6 }, () => [between(800, 2560), between(500, 1440)]);
console.log(`random sizes from seed ${seed} (KESTROVA_SEED=${seed} repeats them): ${RANDOM.map((s) => s.join('x')).join(' ')}`);
const SIZES = [...COMMON, ...RANDOM];

// Three frames: the page fits in the frame after a resize.
async function afterFit(page) {
  await page.evaluate(() => new Promise((settle) => {
    requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(settle)));
  }));
  await page.waitForFunction(() => !window.kestrova.fitted || window.kestrova.fitted(), { timeout: 5000 });
}

// Where the screen and each canvas layer lie, against the box and the window.
async function measure(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const shown = document.querySelector('.xterm-screen').getBoundingClientRect();
    const parts = [shown, ...[...document.querySelectorAll('.xterm-screen canvas')].map((c) => c.getBoundingClientRect())];
    const inside = (r, outer) => r.left >= outer.left - 0.01 && r.top >= outer.top - 0.01
      && r.right <= outer.right + 0.01 && r.bottom <= outer.bottom + 0.01;
    const windowRect = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    return {
      inBox: parts.every((r) => inside(r, box)),
      inWindow: parts.every((r) => inside(r, windowRect)),
      fills: shown.width >= box.width * 0.9 || shown.height >= box.height * 0.9,
      row: shown.height / 25,
      shown: [shown.left, shown.top, shown.right, shown.bottom].map((v) => Math.round(v * 100) / 100),
      box: [box.left, box.top, box.right, box.bottom].map((v) => Math.round(v * 100) / 100),
      cols: window.kestrova.terminal.cols,
      rows: window.kestrova.terminal.rows,
    };
  });
}

await withChromium(site, async ({ openPage }) => {
  const clipped = [];
  let swept = 0;
  for (const ratio of RATIOS) {
    const [firstWidth, firstHeight] = SIZES[0];
    const page = await openPage({ width: firstWidth, height: firstHeight, deviceScaleFactor: ratio });
    for (const [width, height] of SIZES) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await afterFit(page);
      const at = await measure(page);
      swept += 1;
      const name = `${width}x${height} at ${ratio}`;
      if (!at.inBox || !at.inWindow) clipped.push(name);
      check(`${name}: the whole screen in its box and in the window`, at.inBox && at.inWindow,
        `screen ${at.shown} in box ${at.box}`);
      check(`${name}: it fills its box one way, with rows of at least 11 px`, at.fills && at.row >= 11,
        `rows ${at.row} px, screen ${at.shown} in box ${at.box}`);
      check(`${name}: 80x25`, at.cols === 80 && at.rows === 25);
    }
    await page.close();
  }
  console.log(`swept ${swept} window sizes and ratios (${SIZES.length} sizes at ${RATIOS.length} ratios): ${clipped.length} clipped${clipped.length ? ': ' + clipped.join(', ') : ''}`);
});
