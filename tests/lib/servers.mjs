// Local HTTP servers for the page tests, on 127.0.0.1 only: one serves the
// files of pages/, the other stands in for the web app with a ping whose
// answer a test can switch, and can stop listening to refuse connections.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server.address().port);
    });
  });
}

function shut(server) {
  return new Promise((resolve) => {
    if (!server.listening) return resolve();
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

// Serves the files under `root` (no directory listing, nothing outside it).
export async function startStaticServer(root) {
  const base = normalize(root + sep);
  const server = createServer(async (req, res) => {
    let file;
    try {
      file = normalize(join(base, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  const port = await listen(server);
  return {
    origin: `http://127.0.0.1:${port}`,
    url: (path) => `http://127.0.0.1:${port}${path}`,
    close: () => shut(server),
  };
}

// The ping's possible answers, by name.
const ANSWERS = {
  up: (res) => json(res, 200, '{"ok":true}'),
  'http-502': (res) => json(res, 502, '<html><body>Bad Gateway</body></html>', 'text/html'),
  'http-404': (res) => json(res, 404, '<html><body>Not Found</body></html>', 'text/html'),
  'ok-text': (res) => json(res, 200, '{"ok":"true"}'),
  'ok-number': (res) => json(res, 200, '{"ok":1}'),
  'null-body': (res) => json(res, 200, 'null'),
  'not-json': (res) => json(res, 200, '<!doctype html><title>proxy</title>', 'text/html'),
  never: () => {},
};

function json(res, status, body, type = 'application/json') {
  res.writeHead(status, { 'Content-Type': type });
  res.end(body);
}

// A stand-in for the web app. Every page other than the ping is a small
// HTML document naming its own path. `setMode('down')` stops listening so
// that connections are refused; any other mode answers the ping as named in
// ANSWERS, with the CORS header that echoes the request's Origin.
export async function startWebApp({ mode = 'up', pingPath = '/api/desktop/ping' } = {}) {
  const pings = [];
  const pages = [];
  let current = mode;
  const held = new Map(); // path -> promise that lets its answer go
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === pingPath) {
      pings.push({ method: req.method, url: req.url, headers: req.headers, mode: current });
      if (req.headers.origin) res.setHeader('Access-Control-Allow-Origin', req.headers.origin);
      res.setHeader('Vary', 'Origin');
      ANSWERS[current](res);
      return;
    }
    pages.push(req.url);
    if (held.has(url.pathname)) await held.get(url.pathname);
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>web app</title><p id="path">${escapeHtml(req.url)}</p>`);
  });
  let port = current === 'down' ? await freePort() : await listen(server);

  return {
    origin: `http://127.0.0.1:${port}`,
    pings,
    pages,
    get mode() { return current; },
    async setMode(next) {
      if (!(next in ANSWERS) && next !== 'down') throw new Error(`unknown ping mode ${next}`);
      if (next === 'down') await shut(server);
      else if (!server.listening) port = await listen(server, port);
      current = next;
    },
    // Holds the answers for the page at `path` until the returned function
    // is called.
    hold(path) {
      let release;
      held.set(path, new Promise((resolve) => { release = resolve; }));
      return () => { held.delete(path); release(); };
    },
    close: () => shut(server),
  };
}

async function freePort() {
  const probe = createServer();
  const port = await listen(probe);
  await shut(probe);
  return port;
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
}
