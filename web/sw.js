// The page's service worker: it keeps the game's files so that the game starts offline, and a new build
// replaces them whole.
//
// The page registers it with the build's version in the query, beside index.html:
//   navigator.serviceWorker.register("sw.js?v=" + BUILD_VERSION)
// Each version keeps its files in a cache of its own ("flopfight-" + version). A new version is a new
// worker: it fetches the whole set from the network before it takes over (a failed fetch leaves the old
// build in place), then drops every older build's cache.
//
// The page itself is asked of the network first, so that a new build's page (which registers the new
// version) is seen as soon as it is online; offline, the kept page is served. The game's files are
// served from the cache of the running version, so that they always belong together.

"use strict";

const VERSION = new URL(self.location.href).searchParams.get("v") || "dev";
const CACHE_PREFIX = "flopfight-";
const CACHE = CACHE_PREFIX + VERSION;
const PAGE = "index.html";
const FILES = [
  PAGE,
  "flopfight.js",
  "flopfight.wasm",
  "flopfight.data",
  "manifest.webmanifest",
  "icons/icon-192.png",
  "icons/icon-512.png",
];

/** The absolute address of a file of the set (they lie beside this worker). */
function fileUrl(name) {
  return new URL(name, self.registration.scope).href;
}

self.addEventListener("install", (event) => {
  // Past the browser's own HTTP cache: a new build's files, not yesterday's copies.
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((name) => new Request(fileUrl(name), {cache: "reload"}))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE).map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

/** The page: the network's when it answers, else the kept one. */
async function page(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(fileUrl(PAGE), response.clone());
    return response;
  } catch (offline) {
    const kept = await cache.match(fileUrl(PAGE));
    if (kept) return kept;
    throw offline;
  }
}

/** One of the game's files: the running build's copy, else the network's. */
async function file(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(request, {ignoreSearch: true});
  return kept || fetch(request);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === "navigate" || name === "" || name === PAGE) {
    event.respondWith(page(request));
    return;
  }
  if (FILES.includes(name)) event.respondWith(file(request));
});
