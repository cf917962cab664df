// The page's icon, drawn here at any size: the worksheet's yellow double
// frame on its brown, with rows of labels and figures inside, as a PNG.
// Everything stays inside the middle 80 %, so a launcher may crop it to a
// circle (a maskable icon).
import { crc32, deflateSync } from 'node:zlib';

const BROWN = [0xaa, 0x55, 0x00];
const YELLOW = [0xff, 0xff, 0x55];

// Rectangles in units of 1/100 of the side: the frame's two lines, then
// three rows of a label on the left and a figure on the right.
const FRAME = [[14, 14, 86, 86], [20, 20, 80, 80]];
const LINE = 3;
// A row is [top, left, right], as tall as a line of text.
const ROWS = [[30, 28, 54], [30, 60, 72], [45, 28, 48], [45, 60, 72], [60, 28, 56], [60, 66, 72]];

function paint(size) {
  const unit = size / 100;
  const pixels = Buffer.alloc(size * size * 3);
  const fill = (left, top, right, bottom, colour) => {
    for (let y = Math.round(top * unit); y < Math.round(bottom * unit); ++y) {
      for (let x = Math.round(left * unit); x < Math.round(right * unit); ++x) pixels.set(colour, (y * size + x) * 3);
    }
  };
  fill(0, 0, 100, 100, BROWN);
  for (const [left, top, right, bottom] of FRAME) {
    fill(left, top, right, bottom, YELLOW);
    fill(left + LINE, top + LINE, right - LINE, bottom - LINE, BROWN);
  }
  for (const [top, left, right] of ROWS) fill(left, top, right, top + 6, YELLOW);
  return pixels;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, sum]);
}

// An 8-bit RGB PNG of the icon, size by size pixels.
export function iconPng(size) {
  const pixels = paint(size);
  const rows = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y) pixels.copy(rows, y * (size * 3 + 1) + 1, y * size * 3, (y + 1) * size * 3);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter method, no interlace
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
