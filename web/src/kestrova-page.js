// The page around the worksheet: the xterm.js widget as its 80x25 terminal,
// the keys typed into it queued for the module, a new run after each end,
// the screen sized to its box, what the screen says handed to assistive
// software, and runs from answer files in a worker.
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
  // The cursor is bright white: light grey on brown is too faint a line.
  const THEME = Object.assign({
    foreground: PC_COLOURS.white, background: PC_COLOURS.black,
    cursor: PC_COLOURS.brightWhite, cursorAccent: PC_COLOURS.black,
  }, PC_COLOURS);

  // The widget's options, all in one place.
  const TERMINAL_OPTIONS = {
    cols: 80,
    rows: 25,
    theme: THEME,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16,
    customGlyphs: true,  // the widget draws the frame's lines itself, joined, in any font
    scrollback: 0,
    cursorBlink: true,
    drawBoldTextInBrightColors: false,
  };

  // What the page's keys send: the bytes an xterm sends for the key, the
  // cursor keys as the widget's cursor-key mode has them. Ctrl-Break is the
  // kitty keyboard protocol's Pause with Ctrl, which the decoder takes as
  // Ctrl-Break.
  const KEY_BYTES = {
    'enter': '\r', 'backspace': '\x7f', 'delete': '\x1b[3~', 'insert': '\x1b[2~', 'escape': '\x1b',
    'ctrl-t': '\x14', 'ctrl-break': '\x1b[57362;5u',
  };
  const CURSOR_KEYS = { 'left': 'D', 'right': 'C', 'home': 'H', 'end': 'F' };

  // The screen is never drawn with rows lower than this, in CSS pixels,
  // unless the user asks to see it whole.
  const MIN_ROW_PX = 11;
  const FONT_STEP = 0.25;
  const MIN_FONT = 4;
  const MAX_FONT = 64;
  // The colour question: at it, and before it, no analysis is under way.
  const COLOUR_QUESTION = 'Color or Monochrome?';

  const $ = (id) => document.getElementById(id);
  const screenBox = $('screen');
  const statusText = $('status');
  const restartButton = $('restart');
  const wholeButton = $('whole');
  const textViewButton = $('text-view');
  const textView = $('screen-text');
  const announcer = $('announce');
  const answerRun = $('answer-run');
  const transcriptLink = $('transcript');
  const tableLink = $('table');

  const terminal = new Terminal(TERMINAL_OPTIONS);
  terminal.open(screenBox);
  terminal.loadAddon(new CanvasAddon.CanvasAddon());
  terminal.textarea.setAttribute('aria-label', 'Worksheet input: type your answer and press Enter');

  // What the page has seen, for embedding pages and for the tests: runs
  // started, bells, the last run's exit status; whether the module waits for
  // a key with nothing left to take, writes the widget has not drawn, and
  // whether an analysis is under way.
  const stats = {
    runs: 0, bells: 0, lastStatus: null, state: 'loading', waitingForKey: false, writesPending: 0,
    underWay: false, tabMovesFocus: false,
  };

  // --- Keys: what the widget sends, queued until the module takes it. ---------
  const encoder = new TextEncoder();
  let queued = [];
  let wake = null;  // settles the module's wait
  let enterSent = false;  // since the screen last settled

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
    if (bytes.includes(13)) enterSent = true;
    if (window.kestrova.keysSent) window.kestrova.keysSent.push(...bytes);
    queued.push(bytes);
    wakeModule();
  }
  function sendKey(name) {
    const cursorKey = CURSOR_KEYS[name];
    const text = cursorKey ? (terminal.modes.applicationCursorKeysMode ? '\x1bO' : '\x1b[') + cursorKey : KEY_BYTES[name];
    queueBytes(encoder.encode(text));
  }
  terminal.onData((text) => queueBytes(encoder.encode(text)));
  terminal.onBinary((text) => queueBytes(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));

  // --- Keys the page keeps from the widget. ----------------------------------
  const onlyCtrl = (event) => event.ctrlKey && !event.altKey && !event.metaKey;
  const onlyCmd = (event) => event.metaKey && !event.ctrlKey && !event.altKey;
  // The letter a key gives; in a layout without Latin letters, the letter
  // of its place on a US keyboard.
  const letterOf = (event) => (/^[a-z]$/i.test(event.key) ? event.key.toLowerCase() : event.code.replace(/^Key/, '').toLowerCase());
  const isCopyKey = (event) => letterOf(event) === 'c' && (onlyCtrl(event) || onlyCmd(event));
  function keyForThePage(event) {
    // Ctrl-Break: Pause, which a browser reports as Cancel when Ctrl is held.
    if (event.key === 'Pause' || event.key === 'Cancel') {
      if (event.type === 'keydown') sendKey('ctrl-break');
      return true;
    }
    // Ctrl-C, Ctrl-Shift-C or Cmd-C with text selected copies it, as in any
    // page; without a selection Ctrl-C goes on to the program as the break.
    if (isCopyKey(event) && terminal.hasSelection()) {
      event.preventDefault();
      if (event.type === 'keydown') copyText(terminal.getSelection());
      return true;
    }
    if (onlyCtrl(event) && !event.shiftKey && letterOf(event) === 'm') {
      event.preventDefault();
      if (event.type === 'keydown') setTabMovesFocus(!stats.tabMovesFocus);
      return true;
    }
    // Tab left to the browser moves the focus.
    return stats.tabMovesFocus && event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey;
  }
  terminal.attachCustomKeyEventHandler((event) => !keyForThePage(event));

  // A soft keyboard's Backspace comes as a keydown the widget cannot read
  // (key code 229), then as an edit of its text area, which is empty.
  terminal.textarea.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward' && !event.isComposing && terminal.textarea.value === '') {
      event.preventDefault();
      sendKey('backspace');
    }
  });

  function setTabMovesFocus(on) {
    stats.tabMovesFocus = on;
    showStatus();
  }

  // --- The module's side: keys taken, waits, the display. --------------------
  const page = {
    writeDisplay(bytes) {
      stats.writesPending += 1;
      terminal.write(bytes, () => {
        stats.writesPending -= 1;
        whenSettled();
      });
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
      whenSettled();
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

  // --- What the screen says, as text. -----------------------------------------
  function screenRows() {
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) rows.push(terminal.buffer.active.getLine(y).translateToString(true));
    return rows;
  }
  // The 25 lines without their trailing blanks, as a user would paste them.
  function screenAsText() { return screenRows().join('\n') + '\n'; }
  // A row as words: the frame's lines and shading left out.
  const spoken = (row) => row.replace(/[\u2500-\u259f]/g, ' ').replace(/\s+/g, ' ').trim();

  // Each time the program waits for a key with all its output drawn, the rows
  // that changed are said, unless they are only the answer being typed (the
  // reader says the keys itself); a whole new screen is said by its question.
  let lastRows = null;
  let lastCursorRow = -1;
  function announceChanges(rows, cursorRow) {
    const changed = rows.map((_, y) => y).filter((y) => !lastRows || rows[y] !== lastRows[y]);
    const typing = changed.every((y) => y === cursorRow) && cursorRow === lastCursorRow && !enterSent;
    if (changed.length === 0 || typing) return;
    const said = (changed.length > 12 ? [cursorRow] : changed).map((y) => spoken(rows[y])).filter(Boolean);
    if (said.length === 0) return;
    const line = document.createElement('p');
    line.textContent = said.join('. ');
    announcer.append(line);
    while (announcer.childElementCount > 3) announcer.firstElementChild.remove();
  }
  function whenSettled() {
    if (!stats.waitingForKey || stats.writesPending > 0) return;
    const rows = screenRows();
    const cursorRow = terminal.buffer.active.cursorY;
    announceChanges(rows, cursorRow);
    lastRows = rows;
    lastCursorRow = cursorRow;
    enterSent = false;
    stats.underWay = stats.state === 'running' && !rows[cursorRow].includes(COLOUR_QUESTION);
    if (!textView.hidden) textView.firstElementChild.textContent = screenAsText();
  }

  // --- The status line, in words. ---------------------------------------------
  let runText = 'Loading…';
  function showStatus(text = runText) {
    runText = text;
    statusText.textContent = stats.tabMovesFocus ? `${text} Tab moves focus (Ctrl-M turns it off).` : text;
  }
  // How a run ended, with the answer file's line where it was cut short or
  // stopped, if known, and its exit status in brackets.
  function ending(status, fromFile, line = null) {
    const words = { 0: 'Finished', 130: 'Stopped by Ctrl-Break' };
    if (fromFile) words[62] = 'The answer file ended in the middle of an analysis';
    const where = line ? ` at line ${line}` : '';
    return `${words[status] || 'Stopped by an error'}${where} (status ${status})`;
  }

  // --- The module: compiled once (by kestrova-load.js, while it downloads), an
  // instance for each run.
  let compiled = null;
  const newInstance = (options) => createKestrova(Object.assign(options, kestrovaInstanceOptions(compiled)));

  // --- Runs in the widget. -----------------------------------------------------
  let module = null;
  async function startRun() {
    stats.state = 'running';
    stats.runs += 1;
    stats.underWay = false;
    queued = [];
    restartButton.hidden = true;
    showStatus('Running.');
    terminal.focus();
    let status;
    try {
      status = await module.ccall('kestrova_run_terminal', 'number', [], [], { async: true });
    } catch (error) {
      // The module itself failed (out of memory, say): it cannot run again.
      stats.state = 'failed';
      stats.underWay = false;
      showStatus(`The program stopped unexpectedly (${error}). Reload the page to start again.`);
      return;
    }
    stats.lastStatus = status;
    stats.state = 'ended';
    stats.underWay = false;
    restartButton.hidden = false;
    showStatus(`${ending(status, false)}. Press a key or "Start again" for a new run.`);
  }
  restartButton.addEventListener('click', () => { if (stats.state === 'ended') startRun(); });
  // The keys keep the focus in the terminal, so a soft keyboard stays open.
  for (const button of document.querySelectorAll('[data-send], [data-key]')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      sendKey(button.dataset.send || button.dataset.key);
      terminal.focus();
    });
  }

  // --- Leaving: asked while an analysis is under way. --------------------------
  window.addEventListener('beforeunload', (event) => {
    if (!stats.underWay) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // --- Copying. -------------------------------------------------------------------
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      // No clipboard permission: the older way, from a selected text area.
      const area = document.createElement('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
      terminal.focus();
    }
  }
  $('copy-screen').addEventListener('click', () => copyText(screenAsText()));
  textViewButton.addEventListener('click', () => {
    textView.hidden = !textView.hidden;
    textViewButton.setAttribute('aria-pressed', String(!textView.hidden));
    textView.firstElementChild.textContent = screenAsText();
  });

  // --- Answer files: chosen or dropped, run in a worker. ------------------------
  let worker = null;
  let transcriptUrl = null;
  let tableUrl = null;
  function answerWorker() {
    if (!worker) {
      worker = new Worker('kestrova-worker.js');
      worker.postMessage({ compiled });
    }
    return worker;
  }
  // Resolves to { status, size, transcript } or to { failed }.
  function runInWorker(file) {
    return new Promise((settle) => {
      const runner = answerWorker();
      runner.onmessage = ({ data }) => {
        if (data.kind === 'progress') answerRun.textContent = `Running ${file.name}: ${data.bytes.toLocaleString('en')} bytes of transcript so far.`;
        else settle(data);
      };
      runner.onerror = (event) => settle({ kind: 'failed', reason: event.message || 'the worker stopped' });
      runner.postMessage({ file });
    });
  }
  function offerTranscript(file, result) {
    if (transcriptUrl) URL.revokeObjectURL(transcriptUrl);
    transcriptUrl = URL.createObjectURL(result.transcript);
    transcriptLink.href = transcriptUrl;
    transcriptLink.download = file.name.replace(/\.[^.]*$/, '') + '.transcript';
    transcriptLink.textContent = `Transcript of ${file.name}: ${ending(result.status, true, result.line)}, ${result.size.toLocaleString('en')} bytes`;
    transcriptLink.hidden = false;
    answerRun.textContent = 'Saving the transcript. If nothing was saved, click again:';
    transcriptLink.click();
    offerTable(file, result.table);
  }
  // The table of results (kestrova --csv) of the same file, beside the transcript.
  function offerTable(file, table) {
    if (tableUrl) URL.revokeObjectURL(tableUrl);
    tableUrl = URL.createObjectURL(table);
    tableLink.href = tableUrl;
    tableLink.download = file.name.replace(/\.[^.]*$/, '') + '.csv';
    tableLink.textContent = `Results table of ${file.name} (CSV)`;
    tableLink.hidden = false;
  }
  let answerRuns = Promise.resolve();
  function runAnswerFile(file) {
    const run = async () => {
      answerRun.textContent = `Running ${file.name}…`;
      const result = await runInWorker(file);
      if (result.kind === 'refused') {
        answerRun.textContent = result.reason;
        return result;
      }
      if (result.kind === 'failed') {
        answerRun.textContent = `The run of ${file.name} failed: ${result.reason}.`;
        if (worker) worker.terminate();
        worker = null;
        return null;
      }
      offerTranscript(file, result);
      return result;
    };
    answerRuns = answerRuns.then(run, run);  // one run at a time
    return answerRuns;
  }
  $('choose').addEventListener('click', () => $('answers').click());
  $('answers').addEventListener('change', (event) => {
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

  // --- The screen in its box. ------------------------------------------------------
  // The widget rounds its cells to whole device pixels, so what it drew is
  // measured, and the font stepped down until that fits. Where the whole
  // screen would have rows lower than MIN_ROW_PX, the rows keep that height
  // and the box pans to follow the cursor, unless the user asks for it whole.
  let wholeWanted = false;
  const drawn = () => terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
  function drawnAt(size) {
    if (terminal.options.fontSize !== size) terminal.options.fontSize = size;
    return drawn();
  }
  const fits = (shown, room) => shown.width <= room.width && shown.height <= room.height;
  // The largest font at which the screen fits `room`, starting from `guess`.
  function largestFitting(room, guess) {
    let size = Math.min(MAX_FONT, Math.max(MIN_FONT, Math.floor(guess / FONT_STEP) * FONT_STEP));
    while (size > MIN_FONT && !fits(drawnAt(size), room)) size -= FONT_STEP;
    while (size + FONT_STEP <= MAX_FONT && fits(drawnAt(size + FONT_STEP), room)) size += FONT_STEP;
    drawnAt(size);
    return size;
  }
  // The smallest font at which rows are MIN_ROW_PX high.
  function smallestReadable(guess) {
    let size = Math.max(MIN_FONT, Math.ceil(guess / FONT_STEP) * FONT_STEP);
    while (size < MAX_FONT && drawnAt(size).height / terminal.rows < MIN_ROW_PX) size += FONT_STEP;
    while (size > MIN_FONT && drawnAt(size - FONT_STEP).height / terminal.rows >= MIN_ROW_PX) size -= FONT_STEP;
    drawnAt(size);
    return size;
  }
  function fitScreen() {
    const shown = drawn();
    const box = screenBox.getBoundingClientRect();
    if (shown.width === 0 || box.width === 0) return;
    const room = { width: Math.floor(box.width), height: Math.floor(box.height) };
    const size = terminal.options.fontSize;
    const whole = largestFitting(room, size * Math.min(room.width / shown.width, room.height / shown.height));
    const tooSmall = drawn().height / terminal.rows < MIN_ROW_PX;
    if (tooSmall && !wholeWanted) smallestReadable(whole * MIN_ROW_PX / (drawn().height / terminal.rows));
    screenBox.classList.toggle('panning', tooSmall && !wholeWanted);
    wholeButton.hidden = !tooSmall;
    followCursor();
  }
  // Keeps the cursor's cell, and a cell either side, in view of a panning box.
  function followCursor() {
    if (!screenBox.classList.contains('panning')) return;
    const shown = drawn();
    const box = screenBox.getBoundingClientRect();
    const cell = { width: shown.width / terminal.cols, height: shown.height / terminal.rows };
    const { cursorX, cursorY } = terminal.buffer.active;
    const left = shown.left - box.left + screenBox.scrollLeft + cursorX * cell.width;
    const top = shown.top - box.top + screenBox.scrollTop + cursorY * cell.height;
    const keep = (start, size, at, span, scroll) => {
      if (at - span < scroll) return Math.max(0, at - span);
      if (at + 2 * span > scroll + size) return at + 2 * span - size;
      return scroll;
    };
    screenBox.scrollLeft = keep(0, screenBox.clientWidth, left, cell.width, screenBox.scrollLeft);
    screenBox.scrollTop = keep(0, screenBox.clientHeight, top, cell.height, screenBox.scrollTop);
  }
  terminal.onCursorMove(followCursor);
  terminal.onRender(followCursor);
  wholeButton.addEventListener('click', () => {
    wholeWanted = !wholeWanted;
    wholeButton.setAttribute('aria-pressed', String(wholeWanted));
    fitScreen();
    terminal.focus();
  });

  let fitting = 0;
  function refit() {
    cancelAnimationFrame(fitting);
    fitting = requestAnimationFrame(() => { fitting = 0; fitScreen(); });
  }
  new ResizeObserver(refit).observe(screenBox);
  window.addEventListener('resize', refit);
  // A zoom or a move to another screen changes the pixel ratio, and with it
  // how the widget rounds its cells.
  function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      refit();
      watchPixelRatio();
    }, { once: true });
  }
  watchPixelRatio();

  // Settled: the module waits for a key and the widget shows all it was sent.
  function idle() { return stats.state !== 'running' || (stats.waitingForKey && stats.writesPending === 0); }
  // Fitted: no fit waits for the next frame.
  function fitted() { return fitting === 0; }

  // keysSent: set it to an array, and every byte sent to the program is
  // added to it (for the tests, and pages that want a log of the keys).
  window.kestrova = { terminal, stats, idle, fitted, ready: null, runAnswerFile, screenAsText, keysSent: null };
  window.kestrova.ready = (async () => {
    compiled = await kestrovaLoad.compiled;
    if (!compiled) return;  // the loader says why
    module = await newInstance({ kestrovaPage: page });
    fitScreen();
    startRun();
    kestrovaLoad.running();
  })();
})();
