// After one visit the page opens and computes with no network: every file
// it needs is kept by this service worker, under the version's name, and
// answered from there first.
'use strict';

const cache = 'dipstick-@PROJECT_VERSION@';
const files = ['./', 'index.html', 'app.js', 'client.js', 'dom.js', 'saved.js', 'worker.js', 'core.js', 'core.wasm',
  'style.css', 'manifest.webmanifest', 'icon.svg'];

// Each file fetched past the browser's HTTP cache, so that a new version
// keeps its own files and never the old ones the HTTP cache still holds.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cache)
    .then((c) => c.addAll(files.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  // From this version's own files only: an older version's, still kept
  // until this one takes over, are never answered.
  event.respondWith(caches.open(cache)
    .then((c) => c.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
