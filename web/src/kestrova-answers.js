// A run of the worksheet from a file of answers, in a fresh instance of the
// module: the file's bytes are the keys, as from a redirected standard input,
// and the bytes written to standard output come back as the transcript, as
// `kestrova < answers > transcript` writes them, or with `output` 'table' as
// the table of results of `kestrova --csv`. Used by the page's worker and,
// under Node.js, by the tests.
'use strict';

// The module's options that make an instance of `wasm`: the module's bytes,
// or a WebAssembly.Module compiled once and instantiated for every run.
function kestrovaInstanceOptions(wasm) {
  if (typeof WebAssembly === 'object' && wasm instanceof WebAssembly.Module) {
    return {
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};  // the exports come with `done`
      },
    };
  }
  return { wasmBinary: wasm };
}

// Without `takePiece` the transcript comes back whole, as one array; with it,
// each piece goes to `takePiece` as the run writes it, and only its size
// comes back, so a transcript larger than any one array can be.
async function kestrovaRunAnswers(createKestrova, wasm, answers, takePiece = null, output = 'transcript') {
  const pieces = [];
  let size = 0;
  let errors = '';  // what the run said on standard error
  const page = {
    writeError(bytes) { errors += new TextDecoder().decode(bytes); },
    writeTranscript(bytes) {
      size += bytes.length;
      if (takePiece) takePiece(bytes); else pieces.push(bytes);
    },
    // A run from a file shows nothing and never waits for the widget.
    writeDisplay() {},
    takeInput() { return new Uint8Array(0); },
    waitForInput() { return Promise.resolve(); },
    discardInput() {},
  };
  const module = await createKestrova(Object.assign({ kestrovaPage: page }, kestrovaInstanceOptions(wasm)));
  const where = module._malloc(Math.max(answers.length, 1));
  module.HEAPU8.set(answers, where);
  const run = output === 'table' ? module._kestrova_run_answers_table : module._kestrova_run_answers;
  const status = run(where, answers.length);
  module._free(where);
  if (takePiece) return { status, size, errors };
  const transcript = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    transcript.set(piece, at);
    at += piece.length;
  }
  return { status, transcript, errors };
}

if (typeof module === 'object' && module.exports) module.exports = { kestrovaRunAnswers, kestrovaInstanceOptions };
