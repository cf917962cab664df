// A million random figure-rule lines and a million figures through the
// native build and the WebAssembly build of number_cases: the two must print
// the same bytes. The WebAssembly one runs under Node.js.
// Usage: node numbers.mjs NATIVE_NUMBER_CASES WASM_NUMBER_CASES_JS [COUNT]
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [native, wasm, countText] = process.argv.slice(2);
const count = countText || '1000000';
const seed = process.env.KESTROVA_NUMBER_SEED || '20261225';

// Each build writes to a file of its own: Node.js may leave a pipe
// non-blocking, and a write that finds it full then fails.
const scratch = mkdtempSync(join(tmpdir(), `kestrova-numbers-${process.pid}-`));
function run(command, args) {
  const path = join(scratch, `out-${Math.random().toString(36).slice(2)}`);
  const out = openSync(path, 'w');
  const result = spawnSync(command, args, { stdio: ['ignore', out, 'pipe'] });
  closeSync(out);
  if (result.status !== 0) {
    console.log(`FAILED: ${command} ${args.join(' ')} ended with ${result.status ?? result.signal}\n${result.stderr}`);
    process.exit(1);
  }
  return readFileSync(path);
}
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

const fromNative = run(native, [seed, count]);
// Node's own fetch cannot load a file path; the loader then reads the file itself.
const fromWasm = run(process.execPath, ['--no-experimental-fetch', wasm, seed, count]);
const lines = fromNative.toString('latin1').split('\n');
const expectedLines = 2 * Number(count) + 1;  // the last one empty
if (lines.length !== expectedLines) {
  console.log(`FAILED: the native build printed ${lines.length - 1} lines, not ${expectedLines - 1}`);
  process.exit(1);
}
if (Buffer.compare(fromNative, fromWasm) === 0) {
  console.log(`ok: ${count} figure-rule lines and ${count} number texts are the same in both builds (seed ${seed})`);
  process.exit(0);
}
const other = fromWasm.toString('latin1').split('\n');
let shown = 0;
for (let i = 0; i < lines.length && shown < 10; ++i) {
  if (lines[i] !== other[i]) {
    console.log(`FAILED: line ${i + 1}\n  native: ${lines[i]}\n  wasm:   ${other[i]}`);
    shown += 1;
  }
}
if (shown === 0) console.log(`FAILED: the outputs differ in length: ${fromNative.length} and ${fromWasm.length} bytes`);
process.exit(1);
