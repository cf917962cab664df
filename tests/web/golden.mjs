// The worksheet's golden answers through the page's WebAssembly module, the
// way the page runs an answer file: the transcript must be byte for byte the
// golden one, which the native program's redirected run is held to as well.
// Other answer files go through both the module and the native program,
// which must write the same bytes and end with the same status.
// Usage: node golden.mjs SITE_DIR GOLDEN_DIR NATIVE_PROGRAM
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [site, golden, native] = process.argv.slice(2).map((path) => resolve(path));
const require = createRequire(import.meta.url);
const createKestrova = require(join(site, 'kestrova.js'));
const { kestrovaRunAnswers } = require(join(site, 'kestrova-answers.js'));
const wasmBinary = readFileSync(join(site, 'kestrova.wasm'));
// Each run is a fresh instance of the module, which adds its own listeners to the process.
process.setMaxListeners(0);

let failures = 0;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok ? '' : `\n  ${detail}`}`);
  if (!ok) failures += 1;
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  const show = (bytes) => JSON.stringify(Buffer.from(bytes.subarray(Math.max(0, i - 20), i + 20)).toString('latin1'));
  return `sizes ${a.length} and ${b.length}, first difference at byte ${i}: ${show(a)} against ${show(b)}`;
}

// Two analyses, the second in monochrome, ending with N: status 0.
{
  const answers = readFileSync(join(golden, 'two_analyses.answers'));
  const expected = readFileSync(join(golden, 'two_analyses.transcript'));
  const { status, transcript } = await kestrovaRunAnswers(createKestrova, wasmBinary, answers);
  check('the golden answers give the golden transcript', Buffer.compare(Buffer.from(transcript), expected) === 0,
    firstDifference(transcript, expected));
  check('and end with status 0', status === 0, `status ${status}`);
}

// As the page's worker runs a file: one compiled module, a fresh instance
// for each run, the transcript taken piece by piece as it is written.
{
  const answers = readFileSync(join(golden, 'two_analyses.answers'));
  const expected = readFileSync(join(golden, 'two_analyses.transcript'));
  const compiled = await WebAssembly.compile(wasmBinary);
  for (const run of ['first', 'second']) {
    const pieces = [];
    const { status, size } = await kestrovaRunAnswers(createKestrova, compiled, answers, (piece) => pieces.push(piece));
    const transcript = Buffer.concat(pieces);
    check(`one compiled module, the ${run} run: the golden transcript in pieces`, Buffer.compare(transcript, expected) === 0 && size === expected.length,
      firstDifference(transcript, expected));
    check(`and status 0`, status === 0, `status ${status}`);
  }
}

// The same answers cut inside the first figure: the run stops with "Input
// past end of file" (status 62), and what came before it is all there.
{
  const answers = readFileSync(join(golden, 'two_analyses.answers'));
  const expected = readFileSync(join(golden, 'two_analyses.transcript'));
  const cut = answers.indexOf('\n', answers.indexOf('\n') + 1) + 2;  // the colour, then one digit of a figure
  const { status, transcript } = await kestrovaRunAnswers(createKestrova, wasmBinary, answers.subarray(0, cut));
  const text = Buffer.from(transcript).toString('latin1');
  check('a file that ends inside an answer ends with status 62', status === 62, `status ${status}`);
  check('after the report "Input past end of file"', /Input past end of file in module /.test(text), JSON.stringify(text.slice(-200)));
  const prompt = expected.subarray(0, expected.indexOf('?') + 1);
  check('behind the colour question as the golden transcript has it', Buffer.compare(Buffer.from(transcript.subarray(0, prompt.length)), prompt) === 0,
    firstDifference(transcript, prompt));
}

// Answer files that take other roads: a refused line and Redo from start,
// re-asked figures, CR LF and CR line ends, an overflow report, a file that
// ends at the end pause of the results, an empty file.
{
  const golden2 = readFileSync(join(golden, 'two_analyses.answers')).toString('latin1');
  const lines = golden2.split('\n');
  const files = {
    'refused and re-asked answers': ['x', 'c', '12abc', '0', '-5', '2000', ...lines.slice(2)].join('\n'),
    'CR LF line ends': golden2.replaceAll('\n', '\r\n'),
    'CR line ends': golden2.replaceAll('\n', '\r'),
    'an overflow in the results': ['c', '1E+37', ...lines.slice(2, 19), '1E+37', '0', ...lines.slice(21)].join('\n'),
    'the file ends at the results': lines.slice(0, 27).join('\n') + '\n',
    'an empty file': '',
  };
  for (const [name, text] of Object.entries(files)) {
    const answers = Buffer.from(text, 'latin1');
    const web = await kestrovaRunAnswers(createKestrova, wasmBinary, answers);
    const ran = spawnSync(native, [], { input: answers, maxBuffer: 1 << 26 });
    check(`${name}: the same transcript as the native program`, Buffer.compare(Buffer.from(web.transcript), ran.stdout) === 0,
      firstDifference(web.transcript, ran.stdout));
    check(`${name}: the same status (${ran.status})`, web.status === ran.status, `${web.status} against ${ran.status}`);
    // The table of results the page offers beside the transcript: kestrova --csv's.
    const webTable = await kestrovaRunAnswers(createKestrova, wasmBinary, answers, null, 'table');
    const table = spawnSync(native, ['--csv'], { input: answers, maxBuffer: 1 << 26 });
    check(`${name}: the same table as kestrova --csv`, Buffer.compare(Buffer.from(webTable.transcript), table.stdout) === 0,
      firstDifference(webTable.transcript, table.stdout));
    check(`${name}: the table's run, the same status (${table.status})`, webTable.status === table.status,
      `${webTable.status} against ${table.status}`);
  }
}

// A file saved as UTF-16 text: refused before anything is written, with the
// native program's line on standard error and its status. The native
// program reads it from a file, as the page's module is handed it whole (a
// pipe's first bytes may come after the first question).
{
  const scratch = mkdtempSync(join(tmpdir(), `kestrova-golden-${process.pid}-`));
  for (const mark of [[0xff, 0xfe], [0xfe, 0xff]]) {
    const answers = Buffer.from([...mark, 0x63, 0, 0x0a, 0]);
    const web = await kestrovaRunAnswers(createKestrova, wasmBinary, answers);
    writeFileSync(join(scratch, 'answers.txt'), answers);
    const file = openSync(join(scratch, 'answers.txt'), 'r');
    const ran = spawnSync(native, [], { stdio: [file, 'pipe', 'pipe'] });
    closeSync(file);
    check(`UTF-16 (${mark}): nothing written`, web.transcript.length === 0 && ran.stdout.length === 0,
      `${web.transcript.length} and ${ran.stdout.length} bytes`);
    check(`UTF-16 (${mark}): status 65, and the native program's standard error`,
      web.status === 65 && ran.status === 65 && web.errors === ran.stderr.toString('utf8') && web.errors !== '',
      `${web.status} ${JSON.stringify(web.errors)} against ${ran.status} ${JSON.stringify(ran.stderr.toString())}`);
  }
  rmSync(scratch, { recursive: true, force: true });
}

// The golden answers' table: two rows, the second analysis's results last.
{
  const answers = readFileSync(join(golden, 'two_analyses.answers'));
  const { status, transcript } = await kestrovaRunAnswers(createKestrova, wasmBinary, answers, null, 'table');
  const rows = Buffer.from(transcript).toString('utf8').split('\r\n');
  check('the golden answers give a table of two analyses', rows.length === 4 && rows[3] === '' && status === 0,
    JSON.stringify(rows));
  check('the second ends with its four results', rows[2]?.endsWith(',36140,91236,276900,149524'), rows[2]);
}

process.exit(failures === 0 ? 0 : 1);
