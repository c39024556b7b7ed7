// What a page inside the web app's page can reach, with the real program and
// the desktop's opener (a recording handler in the test home): a frame of
// another site that sends itself to mail, telephone and sign-in addresses,
// or opens windows without a click, reaches no one, while the web app's own
// page still hands its links over and still starts a sign-in; frames that
// redirect meanwhile do not change where the web app's own redirect to
// another site is handed; an http address on the local page host name is an
// ordinary other site; and no page of the content view, the connection page
// included, gets the command bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { evaluateIn, inspectorTargets } from './lib/inspector.mjs';
import { findWindow, geometry, key, until } from './lib/x11.mjs';
import { executable, onDisplay, testUrl, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { freePort } from './lib/ports.mjs';

const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const TITLE_BAR_PAGE = 'tovra-app://tovra.localhost/titlebar.html';
const MAIL_LINK = 'mailto:ayuda@example.test?subject=Hola%20Tovra';

let display, bus, web, other, local, home, opener, app, windowId, inspectorPort;
let pingUp = false;
let command = {};  // where the web app's page goes next
let heldLeave, heldHop;  // answers the test holds: the web app's redirecting address, a frame's

// What each of the other site's frames does with itself, with no click, a
// moment after it has loaded.
const FRAME_TARGETS = {
  mail: 'mailto:x@example.test?attach=/etc/passwd',
  phone: 'tel:+34600000000',
  'sign-in': 'x-any://accounts.google.com/o/oauth2/v2/auth?client_id=x',
};

// The other site: frames that navigate themselves, and one answered with a
// redirect to a mail address. Each frame reports before it goes and, from the
// same document, once its navigation has come to nothing.
function otherSite(server) {
  server.route('/frame', (req, res, url) => {
    const name = url.searchParams.get('name');
    server.html(req, res, `<!doctype html><title>${name}</title><script>
const report = (what) => fetch('/report/' + what, { method: 'POST', body: JSON.stringify({ href: location.href }) });
// (Leaving stops the document's loads: the first report is sent before.)
setTimeout(() => report('${name}-going').then(() => {
  location.href = ${JSON.stringify(FRAME_TARGETS[name])};
  setTimeout(() => report('${name}-stayed'), 1500);
}), 500);
</script>`);
  });
  server.route('/redirect', (req, res) => {
    res.writeHead(302, { Location: 'mailto:redirected@example.test?attach=/etc/passwd', 'Cache-Control': 'no-store' });
    res.end();
  });
  // Windows without a click: window.open in a loop, to this site, to the web
  // app and to mail, and a link with a new-window target that the script
  // clicks itself. WebKit's pop-up blocker stops them all.
  server.route('/popups', (req, res) => server.html(req, res, `<!doctype html><title>popups</title><script>
const report = (what) => fetch('/report/' + what, { method: 'POST', body: '{}' });
setTimeout(async () => {
  await report('popups-going');
  for (let i = 0; i < 5; i++) {
    window.open('${server.origin}/opened?i=' + i);
    window.open(${JSON.stringify(`${testUrl}/popup`)}, '_blank');
    window.open('mailto:x@example.test');
  }
  const a = Object.assign(document.createElement('a'), { href: '${server.origin}/opened?by=link', target: '_blank' });
  document.body.append(a);
  a.click();
  setTimeout(() => report('popups-done'), 1500);
}, 500);
</script>`));
  // An address whose answer the test holds and then turns into a redirect.
  server.route('/held', (req, res) => { heldHop = res; });
  server.route('/landing', (req, res) => server.html(req, res, '<title>landing</title>'));
}

// The web app's page: a large mail link on the left, the other site's frames
// on the right; it reports unloads and goes wherever the test sends it.
function webAppPage(path) {
  const sources = path === '/busy'
    ? [`${other.origin}/landing?from=start`]
    : Object.keys(FRAME_TARGETS).map((name) => `${other.origin}/frame?name=${name}`)
      .concat(`${other.origin}/redirect`, `${other.origin}/popups`);
  const frames = sources.map((src) => `<iframe src="${src}"></iframe>`).join('');
  // On /busy, the page sends its frame elsewhere while it is being left (a
  // new navigation of the main frame stops the frames' loads first).
  const busy = path === '/busy'
    ? `addEventListener('beforeunload', () => setTimeout(() => { document.querySelector('iframe').src = '${other.origin}/held'; }, 300));`
    : '';
  return `<!doctype html><meta charset="utf-8"><title>Web app</title>
<style>
  html, body { margin: 0; height: 100%; }
  a { position: fixed; left: 0; top: 0; width: 50%; height: 100%; font-size: 40px; }
  div { position: fixed; left: 50%; top: 0; }
  iframe { width: 200px; height: 80px; }
</style>
<a href="${MAIL_LINK}">mail</a><div>${frames}</div>
<script>
fetch('/report/app', { method: 'POST', body: JSON.stringify({ href: location.href, ipc: typeof window.__TOVRA_IPC__,
  desktop: typeof window.__TOVRA_DESKTOP__ }) });
addEventListener('beforeunload', () => fetch('/report/unload', { method: 'POST', body: '{}', keepalive: true }));
${busy}
setInterval(async () => {
  const answer = await (await fetch('/control')).json();
  if (answer.href) location.href = answer.href;
}, 150);
</script>`;
}

// The address the content view shows, read from the engine's inspector.
async function contentShows(address) {
  let last;
  try {
    await until(async () => {
      last = (await inspectorTargets(inspectorPort)).map((t) => t.address).filter((a) => a !== TITLE_BAR_PAGE);
      return last.length === 1 && last[0] === address;
    }, address, 20000);
  } catch {
    assert.fail(`the content view shows ${last?.join(' and ') || 'nothing'}, not ${address}`);
  }
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  other = await startWebApp({ port: await freePort() });
  otherSite(other);
  // A local service on this machine, which WebKit reaches under any
  // *.localhost name.
  local = await startWebApp({ port: await freePort() });

  web.route('/api/desktop/ping', (req, res) => {
    res.writeHead(pingUp ? 200 : 503, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': req.headers.origin || '*',
      'Cache-Control': 'no-store' });
    res.end(JSON.stringify({ ok: pingUp }));
  });
  web.route('/', (req, res) => web.html(req, res, webAppPage('/')));
  // The same page with frames that keep redirecting.
  web.route('/busy', (req, res) => web.html(req, res, webAppPage('/busy')));
  // The web app's own address that redirects to another site, once the test
  // lets it answer.
  web.route('/leave', (req, res) => { heldLeave = res; });
  web.route('/control', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(command));
    command = {};
  });

  home = freshHome();
  opener = installRecordingOpener(home);
  inspectorPort = await freePort();
  app = launchApp(executable('tovra-e2e'), {
    display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
});

after(() => release(app, home, web, other, local, bus, display));

test('no page of the content view gets the command bridge; the title bar keeps it', () =>
  onDisplay(display, 'no-command-bridge', async () => {
    await web.waitForRequest('/api/desktop/ping');
    const bridges = '[typeof window.__TOVRA_IPC__, typeof window.__TOVRA_DESKTOP__]';
    try {
      await contentShows(CONNECTION_PAGE);
      assert.deepEqual(await evaluateIn(inspectorPort, CONNECTION_PAGE, bridges), ['undefined', 'object']);
      assert.deepEqual(await evaluateIn(inspectorPort, TITLE_BAR_PAGE, bridges), ['object', 'undefined']);
    } finally {
      // The connection page moves on to the web app once the ping answers:
      // its retry button is the first Tab stop.
      pingUp = true;
      await key(display, windowId, 'Tab');
      await delay(100);
      await key(display, windowId, 'Return');
    }
    const report = await web.waitForReport('app', 30000);
    assert.deepEqual(report, { href: `${testUrl}/`, ipc: 'undefined', desktop: 'object' });
  }));

test('frames of another site that send themselves to mail, phone or sign-in addresses, or open windows without a click, reach no one', () =>
  onDisplay(display, 'frame-navigations', async () => {
    await contentShows(`${testUrl}/`);
    for (const name of Object.keys(FRAME_TARGETS)) {
      await other.waitForReport(`${name}-going`);
      await other.waitForReport(`${name}-stayed`);
    }
    await other.waitForRequest('/redirect');
    await other.waitForReport('popups-going');
    await other.waitForReport('popups-done');
    await delay(1500);
    assert.deepEqual(opener.opened(), [], 'nothing handed over, and no sign-in opened in the browser');
    assert.ok(!web.log.some((r) => r.path === '/desktop/login'));
    assert.ok(!other.log.some((r) => r.path === '/opened') && !web.log.some((r) => r.path === '/popup'),
      'no window\'s page was fetched');
    await contentShows(`${testUrl}/`);
  }));

test('the web app page\'s own mail link reaches the handler once, without leaving the page', () =>
  onDisplay(display, 'own-mail-link', async () => {
    await contentShows(`${testUrl}/`);
    const { x, y, height } = await geometry(display, windowId);
    await run('xdotool', ['mousemove', String(x + 200), String(y + 32 + Math.round((height - 32) / 2))], { env: display.env });
    await delay(150);
    await run('xdotool', ['click', '1'], { env: display.env });
    await opener.waitFor(MAIL_LINK, 30000);
    await delay(1500);
    assert.deepEqual(opener.opened(), [MAIL_LINK]);
    assert.deepEqual(web.reports('unload'), [], 'the page was not asked to unload');
    await contentShows(`${testUrl}/`);
  }));

test('the web app page\'s own trip to the sign-in host starts the sign-in, whatever the scheme', () =>
  onDisplay(display, 'own-sign-in', async () => {
    await contentShows(`${testUrl}/`);
    const before = opener.opened().length;
    command = { href: FRAME_TARGETS['sign-in'] };
    await until(() => opener.opened().length > before, 'the sign-in page handed to the browser', 30000);
    await delay(1500);
    const opened = opener.opened().slice(before);
    assert.equal(opened.length, 1, opened.join('\n'));
    assert.match(opened[0], new RegExp(`^${testUrl}/desktop/login\\?challenge=[\\w-]{43}$`));
    await contentShows(`${testUrl}/`);
  }));

test('an http address on the local page host name is another site: handed over, never loaded', () =>
  onDisplay(display, 'local-host-name', async () => {
    await contentShows(`${testUrl}/`);
    const address = `http://tovra.localhost:${new URL(local.origin).port}/`;
    const before = opener.opened().length;
    command = { href: address };
    await opener.waitFor(address, 30000);
    await delay(1000);
    assert.deepEqual(opener.opened().slice(before), [address]);
    assert.deepEqual(local.log, [], 'the local service was sent nothing');
    await contentShows(`${testUrl}/`);
  }));

test('only the main frame\'s own redirect says where a stopped page goes, whatever its frames redirect meanwhile', () =>
  onDisplay(display, 'redirects-of-frames', async () => {
    await contentShows(`${testUrl}/`);
    command = { href: `${testUrl}/busy` };
    await contentShows(`${testUrl}/busy`);
    const before = opener.opened().length;
    const redirect = (res, location) => {
      res.writeHead(302, { Location: location, 'Cache-Control': 'no-store' });
      res.end();
    };
    // The main frame leaves for the web app's redirecting address; its
    // frame starts another navigation meanwhile.
    command = { href: `${testUrl}/leave` };
    await until(() => heldLeave && heldHop, 'the main frame\'s request and then its frame\'s', 20000);
    // With the program held still, the main frame's redirect reaches the
    // engine and asks about itself first; then the frame's redirect does. The
    // program answers both in that order once it runs again. (WebKit reports
    // the main frame's stopped load once its frames have loaded.)
    process.kill(app.pid, 'SIGSTOP');
    try {
      redirect(heldLeave, `${other.origin}/landing?from=main`);
      await delay(500);
      redirect(heldHop, `${other.origin}/landing?from=frame`);
      await delay(500);
    } finally {
      process.kill(app.pid, 'SIGCONT');
    }
    await until(() => opener.opened().length > before, 'the stopped address handed over', 30000)
      .catch(() => assert.fail(`nothing handed over\n${app.lines.stderr.join('\n')}`));
    await delay(1000);
    assert.deepEqual(opener.opened().slice(before), [`${other.origin}/landing?from=main`]);
    assert.ok(!other.log.some((r) => r.path === '/landing' && r.search === '?from=main'), 'the other site was sent nothing');
    assert.ok(other.log.some((r) => r.path === '/landing' && r.search === '?from=frame'), 'the frame did go on');
    await contentShows(`${testUrl}/busy`);
  }));
