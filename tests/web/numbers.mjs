// A million random figure-rule lines and a million figures through the
// native build and the WebAssembly build of number_cases: the two must print
// the same bytes. The WebAssembly one runs under Node.js.
// Usage: node numbers.mjs NATIVE_NUMBER_CASES WASM_NUMBER_CASES_JS [COUNT]
import { spawnSync } from 'node:child_process';

const [native, wasm, countText] = process.argv.slice(2);
const count = countText || '1000000';
const seed = process.env.KESTROVA_NUMBER_SEED || '20261225';

function run(command, args) {
  const result = spawnSync(command, args, { maxBuffer: 1 << 30 });
  if (result.status !== 0) {
    console.log(`FAILED: ${command} ${args.join(' ')} ended with ${result.status ?? result.signal}\n${result.stderr}`);
    process.exit(1);
  }
  return result.stdout;
}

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
