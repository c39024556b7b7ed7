// The stand-in for the web app during the benchmark. It serves the ping that
// every program's first page fetches, a start page for the programs that
// have no connection page of their own (the floor and Chromium), and the web
// app page, whose request time it notes and which reports its load event
// back. Plain http on loopback, or TLS (HTTP/1.1 with keep-alive, or HTTP/2
// offered beside HTTP/1.1) for the runs over a simulated network link; it
// also counts the connections, TLS handshakes and requests that each run
// makes until the load, as the web app would see them.
import { createServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { createSecureServer } from 'node:http2';
import { performance } from 'node:perf_hooks';

const PING_PATH = '/api/desktop/ping';
const LOADED_PATH = '/bench/loaded';

// The page's own timing in the wall clock, named as tovra names the marks of
// its content view ("main page <event> <address>"); times of 0 did not happen.
const PAGE_MARKS = `function pageMarks() {
  const origin = performance.timeOrigin, marks = [];
  const add = (name, at) => { if (at > 0) marks.push([name, origin + at]); };
  const navigation = performance.getEntriesByType('navigation')[0];
  if (navigation) {
    add('main page response start ' + location.href, navigation.responseStart);
    add('main page DOMContentLoaded ' + location.href, navigation.domContentLoadedEventStart);
    add('main page load event ' + location.href, navigation.loadEventStart);
  }
  for (const entry of performance.getEntriesByType('resource')) {
    if (entry.initiatorType !== 'fetch') continue;
    add('main page fetch started ' + entry.name, entry.startTime);
    add('main page fetch answered ' + entry.name, entry.responseEnd);
  }
  return marks;
}`;
const START_MARKS_KEY = 'tovra-bench-start-page';

// Does what tovra's connection page does: ping, then replace itself with
// the web app. Its timing waits in the tab's session storage for the web
// app page to report it.
const START_PAGE = `<!doctype html><meta charset="utf-8"><title>Tovra</title>
<script>
${PAGE_MARKS}
fetch(${JSON.stringify(PING_PATH)}, { cache: 'no-store', credentials: 'omit' })
  .then((response) => response.json())
  .then((body) => {
    if (!body || body.ok !== true) return;
    try { sessionStorage.setItem(${JSON.stringify(START_MARKS_KEY)}, JSON.stringify(pageMarks())); } catch {}
    location.replace('/');
  });
</script>`;

const APP_PAGE = `<!doctype html><html lang="es"><meta charset="utf-8"><title>Tovra</title>
<style>body { margin: 0; font: 15px system-ui, sans-serif; background: #0d1026; color: #eceaff }
main { padding: 48px } h1 { color: #6ee7f5 }</style>
<main><h1>Tovra</h1><p>La aplicación web de prueba del banco de medidas.</p></main>
<script>
${PAGE_MARKS}
addEventListener('load', () => {
  let start = [];
  try { start = JSON.parse(sessionStorage.getItem(${JSON.stringify(START_MARKS_KEY)})) || []; } catch {}
  const body = JSON.stringify({ loaded: Date.now(), marks: [...start, ...pageMarks()] });
  fetch(${JSON.stringify(LOADED_PATH)}, { method: 'POST', cache: 'no-store', keepalive: true, body });
});
</script></html>`;

// The load report's body: the wall-clock time of the load event and the
// pages' marks, each moved to this process's performance.now() clock.
export function readLoadReport(body, timeOrigin = performance.timeOrigin) {
  let report;
  try {
    report = JSON.parse(body);
  } catch {
    return { loaded: null, marks: [] };
  }
  const clock = (wall) => (Number.isFinite(wall) && wall > 0 ? wall - timeOrigin : null);
  const marks = Array.isArray(report?.marks) ? report.marks : [];
  return {
    loaded: clock(Number(report?.loaded)),
    marks: marks
      .filter((mark) => Array.isArray(mark) && typeof mark[0] === 'string' && clock(Number(mark[1])) !== null)
      .map(([name, wall]) => ({ name, at: clock(Number(wall)) })),
  };
}

function freshRecord() {
  return {
    ping: null, page: null, loaded: null,
    // The pages' own marks of their timing, from the load report.
    pageMarks: [],
    // What the web app has seen so far in this run, frozen at the load.
    // Each connection of the run: when it was accepted, whether its TLS
    // handshake was done and resumed an earlier session.
    connections: [], requests: [],
    connectionIds: new Map(), // client port → number of the connection in this run
    atLoad: null,
  };
}

// `protocol`: 'http' (loopback, plain), 'h1' (TLS, HTTP/1.1) or 'h2' (TLS,
// HTTP/2 offered beside HTTP/1.1); `tls`: { key, cert } for the last two.
// `host`: the address to listen on.
export function startStandIn(port, { protocol = 'http', tls = null, host = '127.0.0.1' } = {}) {
  // The record of the run being measured; requests of an earlier run that
  // arrive late land in a record nobody reads.
  let current = freshRecord();

  const handler = (req, res) => {
    const now = performance.now();
    const path = new URL(req.url, 'http://stand-in').pathname;
    const record = current;
    // Which of the run's connections carried it: "GET / (2)".
    record.requests.push({
      at: now, protocol: `HTTP/${req.httpVersion}`,
      text: `${req.method} ${path} (${record.connectionIds.get(req.socket.remotePort) ?? '?'})`,
    });
    if (path === PING_PATH) {
      if (record.ping === null) record.ping = now;
      if (req.headers.origin) res.setHeader('Access-Control-Allow-Origin', req.headers.origin);
      res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', Vary: 'Origin' });
      res.end('{"ok":true}');
    } else if (path === LOADED_PATH && req.method === 'POST') {
      // The page sends the wall-clock time of its load event (the report
      // itself may wait for a connection of its own) and its marks.
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => { body += chunk; });
      req.on('end', () => {
        if (record.loaded === null) {
          const report = readLoadReport(body);
          const loaded = report.loaded === null ? now : Math.min(now, report.loaded);
          record.loaded = loaded;
          record.pageMarks = report.marks;
          const before = (item) => item.at <= loaded;
          const connections = record.connections.filter(before);
          record.atLoad = {
            connections: connections.length,
            handshakes: connections.filter((c) => c.handshake !== null && c.handshake <= loaded).length,
            resumed: connections.filter((c) => c.resumed && c.handshake <= loaded).length,
            requests: record.requests.filter(before).map((r) => r.text),
            protocols: [...new Set(record.requests.filter(before).map((r) => r.protocol))],
          };
        }
        res.writeHead(204).end();
      });
    } else if (path === '/start') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(START_PAGE);
    } else if (path === '/') {
      if (record.ping !== null && record.page === null) record.page = now;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(APP_PAGE);
    } else {
      res.writeHead(404).end();
    }
  };

  let server;
  if (protocol === 'http') server = createServer(handler);
  else if (protocol === 'h1') server = createHttpsServer({ ...tls, ALPNProtocols: ['http/1.1'] }, handler);
  else if (protocol === 'h2') server = createSecureServer({ ...tls, allowHTTP1: true }, handler);
  else throw new Error(`unknown stand-in protocol ${protocol}`);
  // Keep-alive as a web server in front of an app would: connections stay
  // open well past a start.
  server.keepAliveTimeout = 30000;
  server.on('connection', (socket) => {
    current.connections.push({ at: performance.now(), handshake: null, resumed: false });
    current.connectionIds.set(socket.remotePort, current.connections.length);
  });
  server.on('secureConnection', (socket) => {
    const connection = current.connections[current.connectionIds.get(socket.remotePort) - 1];
    if (!connection) return;
    connection.handshake = performance.now();
    connection.resumed = socket.isSessionReused();
  });
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  const scheme = protocol === 'http' ? 'http' : 'https';
  return new Promise((resolve, reject) => {
    server.once('error', (error) => reject(new Error(`stand-in cannot listen on ${host}:${port}: ${error.message}`)));
    server.listen(port, host, () => resolve({
      origin: `${scheme}://${host}:${server.address().port}`,
      port: server.address().port,
      // Starts a new record for the next run, and drops the connections that
      // the last one left open so that no program finds one ready.
      expect() {
        for (const socket of sockets) socket.destroy();
        current = freshRecord();
        return current;
      },
      close: () => new Promise((done) => {
        server.close(() => done());
        for (const socket of sockets) socket.destroy();
      }),
    }));
  });
}
