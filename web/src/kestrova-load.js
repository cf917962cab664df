// How the page arrives: the module compiled once while it downloads (its
// request already started by the page's preload), for the page to make an
// instance of for each run; how much of it has come, shown in the bar; and
// the service worker that keeps the page for offline use, registered once
// the program runs. Until then, anything that fails to load or start
// replaces "Loading…" with one sentence of what failed and what to do, and
// the page's keys go away. The first of the page's scripts, so it sees the
// others fail.
'use strict';

window.kestrovaLoad = (function () {
  const statusText = document.getElementById('status');
  const progress = document.getElementById('progress');
  const AGAIN = 'reload the page, and if that does not help, copy the whole folder to the server again';
  let settled = false;  // running or failed, whichever came first

  function fail(sentence) {
    if (settled) return;
    settled = true;
    statusText.textContent = sentence;
    document.body.classList.add('failed');
  }
  function missing(name, why = '') {
    const what = navigator.onLine === false ? 'reload the page once this device is online again' : AGAIN;
    fail(`${name} could not be loaded${why}, so the worksheet cannot start: ${what}.`);
  }

  // A script or style sheet of the page that did not load, or a script that
  // failed while the page starts.
  window.addEventListener('error', (event) => {
    const element = event.target;
    if (element instanceof HTMLScriptElement || element instanceof HTMLLinkElement) {
      missing(new URL(element.src || element.href).pathname.split('/').pop());
    } else if (event instanceof ErrorEvent && !/^ResizeObserver loop/.test(event.message)) {  // that one is harmless
      fail(`The worksheet failed while starting (${event.message}): ${AGAIN}.`);
    }
  }, true);
  window.addEventListener('unhandledrejection', (event) => {
    fail(`The worksheet failed while starting (${event.reason}): ${AGAIN}.`);
  });

  // Counts the module's bytes as they arrive, for the bar.
  let received = 0;
  async function count(body) {
    const reader = body.getReader();
    for (let part = await reader.read(); !part.done; part = await reader.read()) {
      received += part.value.length;
      progress.value = received;
    }
  }

  // Compiled as it arrives where the host says it is WebAssembly, else once
  // it is all there.
  async function compile() {
    if (location.protocol === 'file:') {
      fail('kestrova.wasm could not be loaded: serve this folder from a web server (see the README).');
      return null;
    }
    if (typeof WebAssembly !== 'object') {
      fail('This browser cannot run the worksheet: it has no WebAssembly, or it is turned off; open the page in a current browser.');
      return null;
    }
    const response = await fetch('kestrova.wasm').catch(() => null);
    if (!response || !response.ok) {
      missing('kestrova.wasm', response ? ` (the server answered ${response.status})` : '');
      return null;
    }
    const counted = count(response.clone().body).catch(() => {});
    const streamed = (response.headers.get('Content-Type') || '').split(';')[0].trim() === 'application/wasm';
    try {
      return await (streamed ? WebAssembly.compileStreaming(response) : WebAssembly.compile(await response.arrayBuffer()));
    } catch (error) {
      await counted;
      console.error(error);
      fail(`kestrova.wasm is damaged or cut short (${received} of ${progress.max} bytes came), so the worksheet cannot start: ${AGAIN}.`);
      return null;
    }
  }
  const compiled = compile();

  return {
    // The compiled module, or null when it could not be had (the page says why).
    compiled,
    // The first run has started: the keys work, and the page is kept for
    // offline use where the browser allows it (https, or this machine).
    running() {
      if (settled) return;
      settled = true;
      document.body.classList.add('running');
      for (const keys of document.querySelectorAll('fieldset[disabled]')) keys.disabled = false;
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('kestrova-sw.js').catch(() => {});
    },
  };
})();
