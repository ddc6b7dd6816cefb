'use strict';
// Keeps the page for offline use: on its first visit every file the page needs is kept, and
// from then on the page is served from what was kept, network or none. Each build names its own
// copy (the version below is the build's), so a new build replaces the kept one, and the old
// copy is dropped once the new one has taken over.
const version = '@HYPOTROCHOID_SITE_VERSION@';
const kept = 'hypotrochoid-' + version;
const files = ['index.html', 'page.css', 'page.js', 'png_file.js', 'gifenc.js',
  'hypotrochoid.js', 'hypotrochoid.wasm', 'manifest.webmanifest', 'icon-32.png', 'icon-192.png',
  'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('hypotrochoid-') && name !== kept)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files from the kept copy, whatever the link's parameters (the folder's own
// address is the page); anything else, and a file not kept, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  const folder = new URL(request.url).pathname === new URL('./', self.location).pathname;
  event.respondWith(caches.open(kept)
    .then((cache) => cache.match(folder ? 'index.html' : request, {ignoreSearch: true}))
    .then((response) => response || fetch(request)));
});
