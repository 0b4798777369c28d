// Keeps the page for use with no network. Installing fetches every file of
// the site into a cache named after this build; the page is then answered
// from that cache, so that its script and its module always come from the
// same build. A new build is a new worker with a new cache: it takes over
// once no page of the old one is open, and removes the old cache.
const cacheName = 'neldec-@VERSION@';
const files = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('neldec-') && name !== cacheName).map((name) => caches.delete(name)))));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) {
    return;
  }
  const key = request.mode === 'navigate' && url.pathname.endsWith('/') ? 'index.html' : request;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(key, { ignoreSearch: true }))
    .then((cached) => cached ?? fetch(request)));
});
