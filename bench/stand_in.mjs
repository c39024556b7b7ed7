// The loopback stand-in for the web app during the benchmark. It serves the
// ping that every program's first page fetches, a start page for the
// programs that have no connection page of their own (the floor and
// Chromium), and the web app page, whose request time it notes and which
// reports its load event back.
import { createServer } from 'node:http';
import { performance } from 'node:perf_hooks';

const PING_PATH = '/api/desktop/ping';
const LOADED_PATH = '/bench/loaded';

// Does what tovra's connection page does: ping, then replace itself with
// the web app.
const START_PAGE = `<!doctype html><meta charset="utf-8"><title>Tovra</title>
<script>
fetch(${JSON.stringify(PING_PATH)}, { cache: 'no-store', credentials: 'omit' })
  .then((response) => response.json())
  .then((body) => { if (body && body.ok === true) location.replace('/'); });
</script>`;

const APP_PAGE = `<!doctype html><html lang="es"><meta charset="utf-8"><title>Tovra</title>
<style>body { margin: 0; font: 15px system-ui, sans-serif; background: #0d1026; color: #eceaff }
main { padding: 48px } h1 { color: #6ee7f5 }</style>
<main><h1>Tovra</h1><p>La aplicación web de prueba del banco de medidas.</p></main>
<script>
addEventListener('load', () => {
  fetch(${JSON.stringify(LOADED_PATH)}, { method: 'POST', cache: 'no-store', keepalive: true });
});
</script></html>`;

export function startStandIn(port) {
  // The times of the run being measured; requests of an earlier run that
  // arrive late land in a record nobody reads.
  let current = { ping: null, page: null, loaded: null };

  const server = createServer((req, res) => {
    const now = performance.now();
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    if (path === PING_PATH) {
      if (current.ping === null) current.ping = now;
      if (req.headers.origin) res.setHeader('Access-Control-Allow-Origin', req.headers.origin);
      res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', Vary: 'Origin' });
      res.end('{"ok":true}');
    } else if (path === LOADED_PATH && req.method === 'POST') {
      if (current.loaded === null) current.loaded = now;
      res.writeHead(204).end();
    } else if (path === '/start') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(START_PAGE);
    } else if (path === '/') {
      if (current.ping !== null && current.page === null) current.page = now;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(APP_PAGE);
    } else {
      res.writeHead(404).end();
    }
  });

  return new Promise((resolve, reject) => {
    server.once('error', (error) => reject(new Error(`stand-in cannot listen on 127.0.0.1:${port}: ${error.message}`)));
    server.listen(port, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${port}`,
      // Starts a new record for the next run.
      expect() {
        current = { ping: null, page: null, loaded: null };
        return current;
      },
      close: () => new Promise((done) => {
        server.close(() => done());
        server.closeAllConnections();
      }),
    }));
  });
}
