// The web app as the idle benchmark needs it: a ping that answers up or down
// (down: the connection page shows its offline card and keeps waiting), the
// web app's idle page, and the connection page itself for Chromium, with a
// bridge object that sends its ping to the same stand-in.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';

const PING_PATH = '/api/desktop/ping';

// A static page: nothing on it moves.
const APP_PAGE = `<!doctype html><html lang="es"><meta charset="utf-8"><title>Tovra</title>
<style>body { margin: 0; font: 15px system-ui, sans-serif; background: #0d1026; color: #eceaff }
main { padding: 48px } h1 { color: #6ee7f5 }</style>
<main><h1>Tovra</h1><p>La aplicación web de prueba del banco de medidas.</p></main></html>`;

// `connectionPage`: the text of pages/index.html.
export function startIdleStandIn(port, connectionPage) {
  let up = false;
  let pings = 0;
  let pageRequests = 0;
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://stand-in').pathname;
    if (path === PING_PATH) {
      pings += 1;
      if (req.headers.origin) res.setHeader('Access-Control-Allow-Origin', req.headers.origin);
      res.writeHead(up ? 200 : 503, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      res.end(JSON.stringify({ ok: up }));
    } else if (path === '/') {
      pageRequests += 1;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(APP_PAGE);
    } else if (path === '/connection') {
      // What the shell puts in the page before its own scripts.
      const bridge = `<script>window.__TOVRA_DESKTOP__ = Object.freeze({ version: "0.1.0", platform: "linux", ` +
        `webUrl: "http://127.0.0.1:${server.address().port}" });</script>`;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(connectionPage.replace('<head>', `<head>\n${bridge}`));
    } else {
      res.writeHead(404).end();
    }
  });
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once('error', (error) => reject(new Error(`stand-in cannot listen on 127.0.0.1:${port}: ${error.message}`)));
    server.listen(port, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      // The ping answers up (the web app serves) or down from now on.
      setUp(value) { up = value; },
      counts: () => ({ pings, pageRequests }),
      close: () => new Promise((done) => {
        server.close(() => done());
        for (const socket of sockets) socket.destroy();
      }),
    }));
  });
}

export function readConnectionPage(sourceDir) {
  return readFileSync(`${sourceDir}/pages/index.html`, 'utf8');
}
