// The web app as the soak's day sees it: the end-to-end stand-in on the
// build's loopback port, which can be up, down (nothing listens: connections
// are refused) or hanging (connections are taken and never answered). Its
// pages hold a long poll open to it, so the driver sends them commands
// (navigate, arm the next click, download, answer) without the engine's
// inspector, and each page reports its load and its answers.
import { EventEmitter } from 'node:events';
import { startWebApp } from '../tests/e2e/lib/webapp.mjs';
import { soakPage } from './page.mjs';

const POLL_HOLD_MS = 20000;
export const PAGES = 64;  // /soak/page/0 … /soak/page/63

export async function startDayWebApp({ port }) {
  const events = new EventEmitter();
  events.setMaxListeners(0);
  let server = null;
  let mode = 'down';
  const hanging = new Set();  // responses held while hanging, ended at the next change
  let waitingPoll = null;     // { res, timer } of the current page's long poll
  const queued = [];          // commands that wait for the next poll
  const counts = { requests: 0, pings: 0, pages: 0, polls: 0 };

  const noStore = { 'Cache-Control': 'no-store' };
  const json = (res, body, cors = null) => {
    res.writeHead(200, { 'Content-Type': 'application/json', ...noStore, ...(cors ?? {}) });
    res.end(JSON.stringify(body));
  };
  const readBody = (req) => new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => { try { resolve(JSON.parse(text)); } catch { resolve({ unparsed: text }); } });
    req.on('error', () => resolve(null));
  });
  // While hanging, every request of the web app is taken and left
  // unanswered; the soak's own channel to its pages (`control`) still works.
  const guard = (handler, { control = false } = {}) => (req, res, url) => {
    counts.requests += 1;
    if (mode === 'hanging' && !control) {
      hanging.add(res);
      events.emit('held', { path: url.pathname, search: url.search });
      return;
    }
    handler(req, res, url);
  };

  function answerPoll(command) {
    if (!waitingPoll) return false;
    const { res, timer } = waitingPoll;
    waitingPoll = null;
    clearTimeout(timer);
    json(res, command);
    return true;
  }

  // Commands go to the page shown last: the one that reported its load
  // last. A page on its way out (or refused its way out) polls too; it is
  // answered empty-handed, after a while, so that it does not spin.
  let current = null;
  function poll(req, res, url) {
    counts.polls += 1;
    const instance = url.searchParams.get('instance');
    if (instance !== current) {
      const timer = setTimeout(() => json(res, null), 1000);
      res.on('close', () => clearTimeout(timer));
      return;
    }
    answerPoll(null);
    if (queued.length) return json(res, queued.shift());
    const timer = setTimeout(() => answerPoll(null), POLL_HOLD_MS);
    waitingPoll = { res, timer };
    res.on('close', () => { if (waitingPoll?.res === res) { clearTimeout(timer); waitingPoll = null; } });
  }

  function install(web) {
    web.route('/api/desktop/ping', guard((req, res) => {
      counts.pings += 1;
      events.emit('ping', { origin: req.headers.origin });
      json(res, { ok: true }, { 'Access-Control-Allow-Origin': req.headers.origin || '*', Vary: 'Origin' });
    }));
    const servePage = (id) => (req, res) => {
      counts.pages += 1;
      web.html(req, res, soakPage(id));
    };
    web.route('/', guard(servePage('inicio')));
    web.route('/api/desktop/session', guard((req, res, url) => {
      events.emit('session', { search: url.search });
      servePage('sesion')(req, res);
    }));
    for (let n = 0; n < PAGES; n++) web.route(`/soak/page/${n}`, guard(servePage(`pagina ${n}`)));
    web.route('/soak/next', guard(poll, { control: true }));
    for (const kind of ['loaded', 'echo']) {
      web.route(`/soak/${kind}`, guard(async (req, res) => {
        const body = await readBody(req);
        res.writeHead(204, noStore);
        res.end();
        if (kind === 'loaded' && body?.instance) {
          current = body.instance;
          queued.length = 0;  // meant for a page that is gone
          answerPoll(null);
        }
        events.emit(kind, body);
      }, { control: true }));
    }
    web.route('/soak/files/informe.txt', guard((req, res, url) => {
      const body = `informe ${url.searchParams.get('n')}\n`;
      res.writeHead(200, {
        'Content-Type': 'application/octet-stream', 'Content-Disposition': 'attachment; filename="informe.txt"',
        'Content-Length': Buffer.byteLength(body), ...noStore,
      });
      res.end(body);
    }));
  }

  function endHanging() {
    for (const res of hanging) res.socket?.destroy();
    hanging.clear();
  }

  async function listen(next) {
    endHanging();
    if (!server) {
      server = await startWebApp({ port });
      install(server);
    }
    mode = next;
  }

  return {
    origin: `http://127.0.0.1:${port}`,
    events,
    counts,
    get mode() { return mode; },
    up: () => listen('up'),
    hang: () => listen('hanging'),
    async down() {
      endHanging();
      answerPoll(null);
      if (server) await server.close();
      server = null;
      mode = 'down';
    },
    // Hands `command` to the page's long poll (now, or at its next poll).
    send(command) {
      if (!answerPoll(command)) queued.push(command);
    },
    // The request log of the end-to-end stand-in grows with every request;
    // the soak keeps its own counts instead.
    trimLog() {
      if (!server) return;
      server.log.length = 0;
      server.connections.length = 0;
    },
    close: async () => { if (server) await server.close(); server = null; endHanging(); },
  };
}
