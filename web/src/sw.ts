// The page's service worker: keeps a copy of the page's files so that a
// page opened once opens again, and runs studies, without a network.
//
// Network first: while the server answers, every file comes from it as
// before, so that a page on a teacher's screen is always the build that is
// on the server (a copy served first would show the previous build until
// the next load). Only when the request fails (offline, the server gone)
// does the copy answer. The copy is taken whole when this worker installs:
// FILES and VERSION are written in by build.mjs, VERSION from the files'
// contents, so a new build is a new worker with a new cache, and the old
// caches go once it takes over. Files are never mixed from two builds.
/// <reference lib="webworker" />
declare const FILES: string[];
declare const VERSION: string;

const sw = self as unknown as ServiceWorkerGlobalScope;
const PREFIX = 'rhox-';
const CACHE = PREFIX + VERSION;

sw.addEventListener('install', (e) => {
  e.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Past the browser's HTTP cache: the files of this build, not older ones.
      await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
      await sw.skipWaiting();
    })(),
  );
});

sw.addEventListener('activate', (e) => {
  e.waitUntil(
    (async () => {
      for (const key of await caches.keys()) if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
      await sw.clients.claim();
    })(),
  );
});

sw.addEventListener('fetch', (e) => {
  const request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  e.respondWith(
    fetch(request).catch(async (error: unknown) => {
      const cache = await caches.open(CACHE);
      // A shared link's query belongs to the page, not to the file.
      const copy =
        (await cache.match(request, { ignoreSearch: true })) ??
        (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
      if (copy) return copy;
      throw error;
    }),
  );
});
