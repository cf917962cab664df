// The page's offline copy: every file of one build in a cache named after
// it, and every request of the page answered from that cache, so the page
// loads and runs with no network. A new build's worker fills its own cache
// while the old build goes on running; the next load of the page hands over
// to it whole, so one page never gets files of two builds.
'use strict';

// Stamped by the build (web/site.mjs): its version, and each file with its digest.
const BUILD = 'unbuilt';
const FILES = [];
// Named after the folder too: two copies of the page on one host keep apart.
const PREFIX = `kestrova ${self.registration.scope} `;
const CACHE = PREFIX + BUILD;

// Each file checked against its digest: a server that changed meanwhile
// fails the install, which is tried again at the next visit.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map(async ([name, integrity]) => {
    const response = await fetch(new Request(name, { cache: 'no-cache', integrity }));
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    await cache.put(name, response);
  }))));
});

// The old builds' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith(PREFIX) && name !== CACHE).map((name) => caches.delete(name)))));
});

// Asked by the build in charge to take over: it answers with its cache.
self.addEventListener('message', (event) => {
  if (event.data !== 'take-over') return;
  event.waitUntil(self.skipWaiting());
  event.ports[0].postMessage(CACHE);
});

// The cache that answers: this build's, until it has handed over.
let inCharge = CACHE;

// A new build waits until the page is loaded again with no other window of
// it open (the old build may still be running there). This worker then
// answers that load, and all that follows until the new worker is active,
// from the new build's cache: the new worker cannot become active while
// this one is still answering.
async function handOver() {
  const waiting = self.registration.waiting;
  if (!waiting || (await self.clients.matchAll({ type: 'window' })).length > 1) return;
  const channel = new MessageChannel();
  const reply = new Promise((settle) => {
    channel.port1.onmessage = (event) => settle(event.data);
    setTimeout(() => settle(CACHE), 3000);  // no answer: this build stays, and the load goes on
  });
  waiting.postMessage('take-over', [channel.port2]);
  inCharge = await reply;
}

async function answer(request) {
  if (request.mode === 'navigate' && inCharge === CACHE) await handOver();
  const cache = await caches.open(inCharge);
  const folder = new URL(request.url).pathname.endsWith('/');
  const kept = await cache.match(folder ? 'index.html' : request, { ignoreSearch: true });
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
