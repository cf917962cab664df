// Runs answer files away from the page, so that a large one never holds up
// the screen: the page sends the compiled module once and then a file per
// run; the worker sends back progress and the transcript as a Blob made of
// pieces, never one string or array, so any size the browser can hold comes
// back whole.
'use strict';

importScripts('kestrova.js', 'kestrova-answers.js');

const PROGRESS_EVERY_MS = 100;
const PARTS_PER_BLOB = 32;  // pieces of about 1 MB gathered into a Blob at a time

let compiled = null;

// Runs `step`; a failure says what the worker was doing.
async function doing(what, step) {
  try {
    return await step();
  } catch (error) {
    throw new Error(`${what}: ${error && error.message ? error.message : error}`);
  }
}

async function run(file) {
  const answers = new Uint8Array(await doing('the file could not be read', () => file.arrayBuffer()));
  const blobs = [];
  let parts = [];
  let done = 0;
  let said = 0;
  const takePiece = (bytes) => {
    parts.push(bytes);
    done += bytes.length;
    if (parts.length >= PARTS_PER_BLOB) {
      blobs.push(new Blob(parts));
      parts = [];
    }
    const now = Date.now();
    if (now - said >= PROGRESS_EVERY_MS) {
      said = now;
      postMessage({ kind: 'progress', bytes: done });
    }
  };
  const { status, size, errors } = await kestrovaRunAnswers(createKestrova, compiled, answers, takePiece);
  // A file refused before anything was written (UTF-16 text) says why, and offers nothing.
  if (size === 0 && errors) {
    postMessage({ kind: 'refused', reason: errors.trim() });
    return;
  }
  const transcript = new Blob([...blobs, new Blob(parts)], { type: 'application/octet-stream' });
  // The browser stores a Blob's bytes after the call that makes it; its last
  // byte read back says they are all there, or the run fails here.
  if (transcript.size > 0) {
    await doing('the browser could not keep the transcript', () => transcript.slice(transcript.size - 1).arrayBuffer());
  }
  // The table of results (kestrova --csv) of the same file, offered beside it.
  const results = await kestrovaRunAnswers(createKestrova, compiled, answers, null, 'table');
  const table = new Blob([results.transcript], { type: 'text/csv' });
  postMessage({ kind: 'done', status, size, transcript, table, line: reportLine(status, errors) });
}

// The input line of the report that ended a run: the last line on standard
// error names it ("kestrova: line 29: Input past end of file ..."); a run
// that finished has none, whatever refusals it reported on the way.
function reportLine(status, errors) {
  if (status === 0 || !errors) return null;
  const last = errors.trimEnd().split('\n').at(-1);
  const found = /^kestrova: line ([0-9]+): /.exec(last);
  return found ? Number(found[1]) : null;
}

onmessage = async ({ data }) => {
  if (data.compiled) {
    compiled = data.compiled;
    return;
  }
  try {
    await run(data.file);
  } catch (error) {
    postMessage({ kind: 'failed', reason: String(error && error.message ? error.message : error) });
  }
};
