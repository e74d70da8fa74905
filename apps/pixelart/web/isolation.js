// The page's service worker, for servers that do not send the cross-origin isolation headers (a plain static
// server): it passes every request of the page's own origin through and adds "Cross-Origin-Opener-Policy:
// same-origin" and "Cross-Origin-Embedder-Policy: require-corp" to the answers, which isolates the page, so the
// game's worker threads may share its memory. Requests to other origins go by untouched. index.html registers it
// only when the page is not isolated already and reloads once it is in control.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function isolated(response) {
  // Opaque answers (status 0) and redirects carry no headers that could be changed.
  if (response.status === 0 || response.type === 'opaqueredirect') {
    return response;
  }
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) {
    return;
  }
  // A cache-only request of another mode cannot be fetched from a worker.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') {
    return;
  }
  event.respondWith(fetch(request).then(isolated));
});
