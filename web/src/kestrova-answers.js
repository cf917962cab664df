// A run of the worksheet from a file of answers, in a fresh instance of the
// module: the file's bytes are the keys, as from a redirected standard input,
// and the bytes written to standard output come back as the transcript, as
// `kestrova < answers > transcript` writes them. Used by the page and, under
// Node.js, by the tests.
'use strict';

async function kestrovaRunAnswers(createKestrova, wasmBinary, answers) {
  const pieces = [];
  const page = {
    writeTranscript(bytes) { pieces.push(bytes); },
    // A run from a file shows nothing and never waits for the widget.
    writeDisplay() {},
    takeInput() { return new Uint8Array(0); },
    waitForInput() { return Promise.resolve(); },
    discardInput() {},
  };
  const module = await createKestrova({ kestrovaPage: page, wasmBinary });
  const where = module._malloc(Math.max(answers.length, 1));
  module.HEAPU8.set(answers, where);
  const status = module._kestrova_run_answers(where, answers.length);
  module._free(where);
  const transcript = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    transcript.set(piece, at);
    at += piece.length;
  }
  return { status, transcript };
}

if (typeof module === 'object' && module.exports) module.exports = { kestrovaRunAnswers };
