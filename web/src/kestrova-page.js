// The page around the worksheet: the xterm.js widget as its 80x25 terminal,
// the keys typed into it queued for the module, a new run after each end,
// the font sized to the window, and runs from answer files.
'use strict';

(function () {
  // The PC's sixteen text colours, in the order of the terminal's ANSI
  // colours: brown is ANSI yellow, and the bright eight follow.
  const PC_COLOURS = {
    black: '#000000', blue: '#0000aa', green: '#00aa00', cyan: '#00aaaa',
    red: '#aa0000', magenta: '#aa00aa', yellow: '#aa5500', white: '#aaaaaa',
    brightBlack: '#555555', brightBlue: '#5555ff', brightGreen: '#55ff55', brightCyan: '#55ffff',
    brightRed: '#ff5555', brightMagenta: '#ff55ff', brightYellow: '#ffff55', brightWhite: '#ffffff',
  };
  const THEME = Object.assign({
    foreground: PC_COLOURS.white, background: PC_COLOURS.black,
    cursor: PC_COLOURS.white, cursorAccent: PC_COLOURS.black,
  }, PC_COLOURS);

  // What the buttons send: the bytes an xterm sends for the key. Ctrl-Break
  // is the kitty keyboard protocol's Pause with Ctrl, which the decoder takes
  // as Ctrl-Break.
  const KEY_BYTES = { 'ctrl-t': '\x14', 'ctrl-break': '\x1b[57362;5u' };

  const screenBox = document.getElementById('screen');
  const statusText = document.getElementById('status');
  const restartButton = document.getElementById('restart');
  const transcriptLink = document.getElementById('transcript');

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    theme: THEME,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16,
    customGlyphs: true,  // the widget draws the frame's lines itself, joined, in any font
    scrollback: 0,
    cursorBlink: true,
    drawBoldTextInBrightColors: false,
  });
  terminal.open(screenBox);
  terminal.loadAddon(new CanvasAddon.CanvasAddon());

  // --- Keys: what the widget sends, queued until the module takes it. ---------
  const encoder = new TextEncoder();
  let queued = [];
  let wake = null;  // settles the module's wait
  // What the page has seen, for embedding pages and for the tests: runs
  // started, bells, the last run's exit status; whether the module waits for
  // a key with nothing left to take, and writes the widget has not drawn.
  const stats = { runs: 0, bells: 0, lastStatus: null, state: 'loading', waitingForKey: false, writesPending: 0 };

  function wakeModule() {
    if (wake) {
      const settle = wake;
      wake = null;
      settle();
    }
  }
  function queueBytes(bytes) {
    if (stats.state === 'ended') {
      startRun();  // the key that starts a new run is not one of its keys
      return;
    }
    if (stats.state !== 'running') return;
    queued.push(bytes);
    wakeModule();
  }
  terminal.onData((text) => queueBytes(encoder.encode(text)));
  terminal.onBinary((text) => queueBytes(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));
  terminal.attachCustomKeyEventHandler((event) => {
    // Ctrl-Break: Pause, which a browser reports as Cancel when Ctrl is held.
    if (event.type === 'keydown' && (event.key === 'Pause' || event.key === 'Cancel')) {
      queueBytes(encoder.encode(KEY_BYTES['ctrl-break']));
      return false;
    }
    return true;
  });

  const page = {
    writeDisplay(bytes) {
      stats.writesPending += 1;
      terminal.write(bytes, () => { stats.writesPending -= 1; });
    },
    takeInput(capacity) {
      const taken = new Uint8Array(Math.min(capacity, queued.reduce((size, b) => size + b.length, 0)));
      let at = 0;
      while (at < taken.length) {
        const first = queued[0];
        const part = first.subarray(0, taken.length - at);
        taken.set(part, at);
        at += part.length;
        if (part.length === first.length) queued.shift(); else queued[0] = first.subarray(part.length);
      }
      return taken;
    },
    waitForInput(millis) {
      if (queued.length > 0) return Promise.resolve();
      stats.waitingForKey = millis < 0;
      return new Promise((settle) => {
        wake = () => { stats.waitingForKey = false; settle(); };
        if (millis >= 0) setTimeout(wakeModule, millis);
      });
    },
    discardInput() { queued = []; },
    writeTranscript() {},  // the widget's run writes its output on the screen
  };

  // --- The bell: shown on the screen's edge, and heard where sound may play. --
  let audio = null;
  terminal.onBell(() => {
    stats.bells += 1;
    screenBox.classList.add('bell');
    setTimeout(() => screenBox.classList.remove('bell'), 150);
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      tone.frequency.value = 800;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (error) {
      // No sound here: the flash is the bell.
    }
  });

  // --- Runs ---------------------------------------------------------------
  let module = null;
  let wasmBinary = null;

  function showStatus(text) { statusText.textContent = text; }

  async function startRun() {
    stats.state = 'running';
    stats.runs += 1;
    queued = [];
    restartButton.hidden = true;
    showStatus('Running');
    terminal.focus();
    let status;
    try {
      status = await module.ccall('kestrova_run_terminal', 'number', [], [], { async: true });
    } catch (error) {
      // The module itself failed (out of memory, say): it cannot run again.
      stats.state = 'failed';
      showStatus(`The program stopped unexpectedly (${error}). Reload the page to start again.`);
      return;
    }
    stats.lastStatus = status;
    stats.state = 'ended';
    restartButton.hidden = false;
    showStatus(`Ended (status ${status}). Press a key or "Start again" for a new run.`);
  }
  restartButton.addEventListener('click', () => { if (stats.state === 'ended') startRun(); });
  for (const button of document.querySelectorAll('[data-send]')) {
    button.addEventListener('click', () => {
      queueBytes(encoder.encode(KEY_BYTES[button.dataset.send]));
      terminal.focus();
    });
  }

  // --- Answer files: chosen or dropped, run apart from the widget's run. ----
  let transcriptUrl = null;
  async function runAnswerFile(file) {
    const answers = new Uint8Array(await file.arrayBuffer());
    let result;
    try {
      result = await kestrovaRunAnswers(createKestrova, wasmBinary, answers);
    } catch (error) {
      showStatus(`The run of ${file.name} stopped unexpectedly (${error}).`);
      return null;
    }
    if (transcriptUrl) URL.revokeObjectURL(transcriptUrl);
    transcriptUrl = URL.createObjectURL(new Blob([result.transcript], { type: 'application/octet-stream' }));
    transcriptLink.href = transcriptUrl;
    transcriptLink.download = file.name.replace(/\.[^.]*$/, '') + '.transcript';
    transcriptLink.hidden = false;
    transcriptLink.textContent = `Transcript of ${file.name} (${result.transcript.length} bytes, status ${result.status})`;
    transcriptLink.click();
    return result;
  }
  document.getElementById('answers').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) runAnswerFile(file);
    event.target.value = '';
  });
  screenBox.addEventListener('dragover', (event) => {
    event.preventDefault();
    screenBox.classList.add('dropping');
  });
  screenBox.addEventListener('dragleave', () => screenBox.classList.remove('dropping'));
  screenBox.addEventListener('drop', (event) => {
    event.preventDefault();
    screenBox.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) runAnswerFile(file);
  });

  // --- The font follows the window; the console stays 80x25. -----------------
  function fitFont() {
    const shown = terminal.element.querySelector('.xterm-screen');
    if (!shown || shown.offsetWidth === 0) return;
    const room = screenBox.getBoundingClientRect();
    const scale = Math.min(room.width / shown.offsetWidth, room.height / shown.offsetHeight);
    const size = Math.max(6, Math.floor(terminal.options.fontSize * scale * 4) / 4);
    if (Math.abs(size - terminal.options.fontSize) >= 0.25) terminal.options.fontSize = size;
  }
  let fitting = 0;
  function refit() {
    cancelAnimationFrame(fitting);
    // Twice: glyph widths do not scale exactly with the size.
    fitting = requestAnimationFrame(() => { fitFont(); fitting = requestAnimationFrame(fitFont); });
  }
  window.addEventListener('resize', refit);

  // Settled: the module waits for a key and the widget shows all it was sent.
  function idle() { return stats.state !== 'running' || (stats.waitingForKey && stats.writesPending === 0); }

  window.kestrova = { terminal, stats, idle, ready: null, runAnswerFile };
  window.kestrova.ready = (async () => {
    const response = await fetch('kestrova.wasm').catch(() => null);
    if (!response || !response.ok) {
      showStatus('kestrova.wasm could not be loaded: serve this folder from a web server (see the README).');
      return;
    }
    wasmBinary = new Uint8Array(await response.arrayBuffer());
    module = await createKestrova({ kestrovaPage: page, wasmBinary });
    fitFont();
    refit();
    startRun();
  })();
})();
