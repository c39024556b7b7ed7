// The stand-in for the web app: an HTTP server on 127.0.0.1 with the ping,
// pages that report what they see back by POST, and a request log.
import { createServer } from 'node:http';
import { setTimeout as delay } from 'node:timers/promises';

// Reports the bridge object as the document sees it, to /report/<name>.
const REPORT_SCRIPT = (name) => `<script>
(() => {
  const d = window.__TOVRA_DESKTOP__;
  let assignment = 'unchanged';
  if (d) { try { d.webUrl = 'changed'; } catch (e) { assignment = e.name; } }
  const report = {
    present: d !== undefined,
    value: d ? { version: d.version, platform: d.platform, webUrl: d.webUrl } : null,
    keys: d ? Object.keys(d) : null,
    frozen: d ? Object.isFrozen(d) : null,
    assignment,
    href: location.href,
    top: window === window.top,
    ipc: typeof window.__TOVRA_IPC__,
    bodyHeight: window.innerHeight,
  };
  fetch('/report/${name}', { method: 'POST', body: JSON.stringify(report) });
  addEventListener('resize', () => fetch('/report/${name}-resize', {
    method: 'POST', body: JSON.stringify({ width: innerWidth, height: innerHeight }) }));
})();
</script>`;

function page(title, body) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`;
}

export async function startWebApp({ port }) {
  const log = [];
  const reports = new Map();
  const routes = new Map();

  const cors = (req) => ({
    'Access-Control-Allow-Origin': req.headers.origin || '*',
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type',
    Vary: 'Origin',
    'Cache-Control': 'no-store',
  });
  const html = (req, res, body) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', ...cors(req) });
    res.end(body);
  };

  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const entry = { method: req.method, path: url.pathname, search: url.search, headers: req.headers, at: Date.now(),
      connection: connectionOf.get(req.socket) };
    log.push(entry);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors(req));
      res.end();
      return;
    }
    const custom = routes.get(url.pathname);
    if (custom) return custom(req, res, url);
    if (url.pathname === '/api/desktop/ping') {
      res.writeHead(200, { 'Content-Type': 'application/json', ...cors(req) });
      res.end('{"ok":true}');
      return;
    }
    if (url.pathname.startsWith('/report/') && req.method === 'POST') {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        const name = url.pathname.slice('/report/'.length);
        let value;
        try { value = JSON.parse(body); } catch { value = { unparsed: body }; }
        if (!reports.has(name)) reports.set(name, []);
        reports.get(name).push(value);
        res.writeHead(204, cors(req));
        res.end();
      });
      return;
    }
    if (url.pathname === '/app' || url.pathname === '/') {
      const frames = url.searchParams.getAll("frame");
      return html(req, res, page('Web app', `<h1>Web app</h1>${REPORT_SCRIPT('app')}${
        frames.map((f) => `<iframe src="${f.replace(/"/g, "&quot;")}" width="300" height="100"></iframe>`).join("")}`));
    }
    if (url.pathname === '/frame') return html(req, res, page('Frame', REPORT_SCRIPT('frame')));
    res.writeHead(404, { 'Content-Type': 'text/plain', ...cors(req) });
    res.end('not found');
  });

  // Every connection accepted, in order: when it opened and closed.
  const connections = [];
  const connectionOf = new WeakMap();
  server.on('connection', (socket) => {
    const connection = { number: connections.length + 1, openedAt: Date.now(), closedAt: null };
    connections.push(connection);
    connectionOf.set(socket, connection.number);
    socket.on('close', () => { connection.closedAt = Date.now(); });
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });

  return {
    origin: `http://127.0.0.1:${port}`,
    log,
    connections,
    // Serves `path` with `handler(req, res, url)` instead of the built-in pages.
    route(path, handler) { routes.set(path, handler); },
    // Answers the ping as up (200) or down (503) as `isUp()` says at the
    // time; the log's entry of each ping says which (`up`).
    pingWhen(isUp) {
      routes.set('/api/desktop/ping', (req, res) => {
        const up = isUp();
        res.writeHead(up ? 200 : 503, {
          'Content-Type': 'application/json', 'Cache-Control': 'no-store', 'Access-Control-Allow-Origin': req.headers.origin || '*',
        });
        res.end(JSON.stringify({ ok: up }));
        log.at(-1).up = up;
      });
    },
    html,
    reports(name) { return reports.get(name) || []; },
    async waitForReport(name, timeoutMs = 20000) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        const list = reports.get(name);
        if (list && list.length) return list[list.length - 1];
        await delay(50);
      }
      throw new Error(`no report "${name}" within ${timeoutMs} ms`);
    },
    async waitForRequest(path, timeoutMs = 20000) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        const found = log.find((r) => r.path === path);
        if (found) return found;
        await delay(50);
      }
      throw new Error(`no request for ${path} within ${timeoutMs} ms`);
    },
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}

// A page that reports each load (title and address) to /report/loaded and
// goes wherever the test's /control route sends it.
export function controlledPage(title) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1>
<script>
fetch('/report/loaded', { method: 'POST', body: JSON.stringify({ title: ${JSON.stringify(title)}, href: location.href }) });
setInterval(async () => {
  const answer = await (await fetch('/control')).json();
  if (answer.href) location.href = answer.href;
}, 150);
</script></body></html>`;
}
