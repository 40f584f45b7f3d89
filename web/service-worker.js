// The page's files, kept for use offline once the page has been opened from a host. Each build has its
// own version (the build writes it in below, from the files' contents), so a new build is a new worker to
// the browser: it fills a cache of its own, takes over, and drops the caches of the builds before it.
'use strict';

const VERSION = '@MAILCODE_WEB_VERSION@';
const FILES = '@MAILCODE_WEB_FILES@'.split(' ');
const PREFIX = 'mailcode-web-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache, which may still hold the files of the build before.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith(PREFIX) && key !== CACHE).map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The page's own files come from the cache, so that the files of one build go together, with the network
// or without; the folder itself is the page. Anything else is left to the browser.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const file = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!FILES.includes(file)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(file))
    .then((kept) => kept ?? fetch(request)));
});
