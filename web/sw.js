// The service worker: keeps one build of the game (its page, manifest and versioned files) in a cache
// named after the build, and serves the page from there, so that a phone that visited once plays
// offline. web/site.py writes the build's name and files into the copy it serves.
'use strict';

const BUILD = '{{{ BUILD }}}';
const FILES = ['{{{ FILES }}}'];
const CACHE = 'tessaroo-' + BUILD;

// A new build's files go into its own cache, all or nothing: a file that cannot be fetched fails the
// install and the old worker (with its cache) stays in charge. The versioned files were fetched by
// the page just before and come from the browser's cache; the page itself is asked for again.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await cache.addAll(FILES.map((file) => new Request(file, { cache: file === './' || file.endsWith('.webmanifest') ? 'no-cache' : 'default' })));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await self.skipWaiting();
  })());
});

// Once this build is in charge, the caches of every other build go, whole.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tessaroo-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page (whatever its ?arg= options) and this build's files come from this build's cache; the page
// is asked of the network first, so that an online visit picks up a new build, and falls back to the
// cached one offline. Anything else goes to the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (request.mode === 'navigate' && url.pathname === scope.pathname) {
    event.respondWith((async () => {
      try {
        return await fetch(request);
      } catch (e) {
        const cache = await caches.open(CACHE);
        const page = await cache.match('./');
        if (page) return page;
        throw e;
      }
    })());
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: false });
    return hit || fetch(request);
  })());
});
