// The real program and the loopback stand-in of the web app: the connection
// page waits for the web app's ping; the web app's own pages stay in the
// window while every other address goes to the desktop's default handler
// (a recording one, registered in the test home), and file: addresses go
// nowhere; when the web app cannot be reached the connection page stands in
// and, once it answers again, brings back the very page that failed.
//
// What the content view shows is read from the engine's remote inspector,
// which lists every web view with its current address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { findWindow, geometry, key, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { freePort } from './lib/ports.mjs';

const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const TITLE_BAR_PAGE = 'tovra-app://tovra.localhost/titlebar.html';

let display, bus, web, foreign, home, opener, app, windowId, inspectorPort;
let pingUp = false;

// The page of the web app that the failure test leaves from and comes back to.
const DEEP_PATH = '/deep/page';
const DEEP_QUERY = '?x=1&y=a%20b&z=%C3%A9&w=c+d';
const deepPage = () => `${testUrl}${DEEP_PATH}${DEEP_QUERY}#part`;

// The web app's start page: a grid of large cells, each a link or a button
// that leaves the page in one way, so that a real click can reach each.
function cells() {
  const file = `file://${join(home.dirs.HOME, 'secret.txt')}`;
  return [
    { name: 'other site', html: `<a href="http://127.0.0.2:${testPort}/elsewhere?q=1#f">other site</a>` },
    { name: 'made-up host', html: '<a href="https://made-up-host.invalid/path?q=2">made-up host</a>' },
    { name: 'mailto', html: '<a href="mailto:alguien@example.test?subject=Hola%20Tovra">mail</a>' },
    { name: 'window.open', html: `<button onclick="window.open('${testUrl}/popup?from=script')">window.open</button>` },
    { name: 'file link', html: `<a href="${file}">file link</a>` },
    { name: 'file window.open', html: `<button onclick="window.open('${file}')">file window.open</button>` },
    { name: 'deep page', html: `<a href="${deepPage()}">deep page</a>` },
    { name: 'new-window link', html: `<a href="${testUrl}/popup?from=link" target="_blank">new-window link</a>` },
    { name: 'foreign link', html: `<a href="${foreign.origin}/clicked?q=1#f">foreign link</a>` },
    { name: 'foreign form', html: `<form method="post" action="${foreign.origin}/submit?from=form">
<input type="hidden" name="secret" value="s3cr3t"><button>foreign form</button></form>` },
    { name: 'foreign redirect', html: `<a href="${testUrl}/leave">foreign redirect</a>` },
    { name: 'foreign frame', html: `<iframe src="${foreign.origin}/framed"></iframe>` },
  ];
}
const COLUMNS = 4, ROWS = 3;

function startPage() {
  const grid = cells().map((c) => `<div class="cell">${c.html}</div>`).join('\n');
  return `<!doctype html><meta charset="utf-8"><title>Web app</title>
<style>
  html, body { margin: 0; height: 100%; }
  body { display: grid; grid-template-columns: repeat(${COLUMNS}, 1fr); grid-template-rows: repeat(${ROWS}, 1fr); }
  .cell > *, .cell button { display: block; box-sizing: border-box; width: 100%; height: 100%; margin: 0; font-size: 20px; }
</style>
${grid}
<script>
fetch('/report/start', { method: 'POST', body: JSON.stringify({ href: location.href, history: history.length }) });
setTimeout(() => window.open('${testUrl}/popup?from=timer'), 200);
</script>`;
}

// Reports the address the page finds itself at, fragment included.
const reportingPage = (name) => `<!doctype html><meta charset="utf-8"><title>${name}</title><script>
fetch('/report/${name}', { method: 'POST', body: JSON.stringify({ href: location.href }) });
</script>`;

async function serve() {
  const server = await startWebApp({ port: testPort });
  server.pingWhen(() => pingUp);
  server.route('/', (req, res) => server.html(req, res, startPage()));
  server.route(DEEP_PATH, (req, res) => server.html(req, res, reportingPage('deep')));
  server.route('/popup', (req, res) => server.html(req, res, reportingPage('popup')));
  server.route('/leave', (req, res) => {
    res.writeHead(302, { Location: `${foreign.origin}/redirected?from=leave`, 'Cache-Control': 'no-store' });
    res.end();
  });
  return server;
}

// Another site on another port of the loopback address: it logs every request
// and answers each with a small page.
async function serveForeign() {
  const server = await startWebApp({ port: await freePort() });
  server.route('/framed', (req, res) => server.html(req, res, '<!doctype html><title>framed</title>framed'));
  return server;
}

// The addresses of the content view's pages, as the engine's inspector lists
// its targets (one, except for a moment while a page changes process).
async function contentAddresses() {
  const response = await fetch(`http://127.0.0.1:${inspectorPort}/`);
  const listing = await response.text();
  return [...listing.matchAll(/<div class="targeturl">(.*?)<\/div>/g)]
    .map((m) => m[1].replaceAll('&quot;', '"').replaceAll('&#39;', "'").replaceAll('&lt;', '<')
      .replaceAll('&gt;', '>').replaceAll('&amp;', '&'))
    .filter((a) => a !== TITLE_BAR_PAGE);
}

async function contentShows(address, what = address) {
  let last;
  try {
    await until(async () => {
      last = await contentAddresses();
      return last.length === 1 && last[0] === address;
    }, what, 20000);
  } catch {
    assert.fail(`the content view shows ${last.join(' and ') || 'nothing'}, not ${what}`);
  }
}

// Screen coordinates of the centre of the start page's cell `name`.
async function cellCentre(name) {
  const index = cells().findIndex((c) => c.name === name);
  const { x, y, width, height } = await geometry(display, windowId);
  const top = y + 32;
  const column = index % COLUMNS, row = Math.floor(index / COLUMNS);
  return [Math.round(x + ((column + 0.5) * width) / COLUMNS), Math.round(top + ((row + 0.5) * (height - 32)) / ROWS)];
}

async function click(name) {
  const [x, y] = await cellCentre(name);
  const env = display.env;
  await run('xdotool', ['mousemove', String(x), String(y)], { env });
  await delay(150);
  await run('xdotool', ['mousedown', '1'], { env });
  await delay(80);
  await run('xdotool', ['mouseup', '1'], { env });
}

// The connection page's only control is its retry button: the first Tab
// reaches it, Return presses it.
async function pressRetry() {
  await key(display, windowId, 'Tab');
  await delay(100);
  await key(display, windowId, 'Return');
}

async function visibleWindows() {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], { env: display.env });
  return stdout.split('\n').filter(Boolean);
}

const stderrText = () => app.lines.stderr.join('\n');

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  foreign = await serveForeign();
  web = await serve();
  home = freshHome();
  writeFileSync(join(home.dirs.HOME, 'secret.txt'), 'not for the web\n');
  opener = installRecordingOpener(home);
  inspectorPort = await freePort();
  app = launchApp(executable('tovra-e2e'), {
    display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
});

after(() => release(app, home, web, foreign, bus, display));

test('the connection page waits for the ping and gives way to the web app once it answers', () =>
  onDisplay(display, 'connection-waits', async () => {
    const firstPing = await web.waitForRequest('/api/desktop/ping');
    assert.equal(firstPing.headers.origin, 'tovra-app://tovra.localhost');
    await contentShows(CONNECTION_PAGE, 'the connection page without a return target');
    await delay(1500);
    assert.ok(!web.log.some((r) => r.path === '/'), 'the web app is not opened while its ping says down');
    await contentShows(CONNECTION_PAGE);

    pingUp = true;
    await pressRetry();
    await web.waitForRequest('/');
    await contentShows(`${testUrl}/`, 'the web app');
    const pings = web.log.filter((r) => r.path === '/api/desktop/ping');
    assert.ok(pings.length >= 2, 'the retry pinged again');
    const opened = web.log.findIndex((r) => r.path === '/');
    const lastPingBefore = web.log.slice(0, opened).findLast((r) => r.path === '/api/desktop/ping');
    assert.equal(lastPingBefore.up, true, 'the web app opened after a ping that answered up');
    // The connection page replaced itself: going back cannot land on it.
    assert.deepEqual(await web.waitForReport('start'), { href: `${testUrl}/`, history: 1 });
  }));

test('addresses of other sites, mail links and new windows go to the desktop handler; the window stays', () =>
  onDisplay(display, 'leaving-the-web-app', async () => {
    await contentShows(`${testUrl}/`);
    const startLoads = () => web.log.filter((r) => r.path === '/').length;
    const loadsBefore = startLoads();
    const cases = [
      { cell: 'other site', handed: `http://127.0.0.2:${testPort}/elsewhere?q=1#f` },
      { cell: 'made-up host', handed: 'https://made-up-host.invalid/path?q=2' },
      { cell: 'mailto', handed: 'mailto:alguien@example.test?subject=Hola%20Tovra' },
      { cell: 'window.open', handed: `${testUrl}/popup?from=script` },
      { cell: 'new-window link', handed: `${testUrl}/popup?from=link` },
    ];
    for (const c of cases) {
      await click(c.cell);
      await opener.waitFor(c.handed, 30000);
      await contentShows(`${testUrl}/`, `the web app still, after the ${c.cell} click`);
    }
    // The page's own window.open without a click was stopped by WebKit's
    // pop-up blocker and reached no one.
    assert.deepEqual(opener.opened(), cases.map((c) => c.handed), 'each handed over once, exactly as written');
    // The shell may choose CPU painting for its own views; the browser keeps the
    // desktop's choice (the harness starts the program without the variable).
    const desktopChoice = 'unset';
    assert.deepEqual(opener.inheritedPainting(), cases.map(() => desktopChoice), 'handlers keep the desktop\'s painting choice');
    assert.deepEqual(await visibleWindows(), [windowId], 'no second window');
    assert.ok(!web.log.some((r) => r.path === '/popup'), 'the new window\'s page was never fetched');
    assert.equal(startLoads(), loadsBefore, 'the web app page was not loaded again');
    assert.ok(!/did not load/.test(stderrText()), stderrText());
  }));

test('pages of another site, by link, form or redirect, are handed over before any request reaches it', () =>
  onDisplay(display, 'foreign-before-request', async () => {
    await contentShows(`${testUrl}/`);
    // The start page's frame of the other site loads as usual.
    await foreign.waitForRequest('/framed');
    const before = opener.opened().length;
    const cases = [
      { cell: 'foreign link', handed: `${foreign.origin}/clicked?q=1#f` },
      { cell: 'foreign form', handed: `${foreign.origin}/submit?from=form` },
      { cell: 'foreign redirect', handed: `${foreign.origin}/redirected?from=leave` },
    ];
    for (const c of cases) {
      await click(c.cell);
      await opener.waitFor(c.handed, 30000);
      await contentShows(`${testUrl}/`, `the web app still, after the ${c.cell} click`);
    }
    assert.deepEqual(opener.opened().slice(before), cases.map((c) => c.handed), 'each handed over once');
    assert.ok(web.log.some((r) => r.path === '/leave'), 'the web app\'s own redirecting page was asked for');
    const reached = foreign.log.filter((r) => r.path !== '/framed').map((r) => `${r.method} ${r.path}${r.search}`);
    assert.deepEqual(reached, [], 'the other site was sent nothing but the frame');
    assert.ok(!/did not load|stopped before it loaded/.test(stderrText()), stderrText());
  }));

test('file: addresses, by link or by window.open, are handed to no one', () =>
  onDisplay(display, 'file-addresses', async () => {
    await contentShows(`${testUrl}/`);
    const before = opener.opened().length;
    await click('file link');
    await click('file window.open');
    // The window.open request reaches the program, which refuses to pass it on.
    await app.waitForLine(/^\[desktop\] will not open a file: address/, { stream: 'stderr' });
    await delay(1500);
    assert.deepEqual(opener.opened().slice(before), [], 'nothing more was handed over');
    await contentShows(`${testUrl}/`, 'the web app still');
    assert.deepEqual(await visibleWindows(), [windowId]);
  }));

test('a web app page that cannot be reached leads to the connection page and back to that page', () =>
  onDisplay(display, 'fallback-and-back', async () => {
    await contentShows(`${testUrl}/`);
    await web.close();
    pingUp = false;
    await click('deep page');

    // The failed page, as the URL parser writes it (the query's "+" and
    // escapes untouched, the fragment kept).
    const failed = deepPage();
    const line = await app.waitForLine(/ did not load \(/, { stream: 'stderr' });
    assert.equal(line, `[desktop] ${failed} did not load (12)`);
    const fallback = `${CONNECTION_PAGE}?${new URLSearchParams({ volver: failed })}`;
    assert.match(fallback, /volver=http%3A%2F%2F127\.0\.0\.1%3A\d+%2Fdeep%2Fpage%3Fx%3D1%26y%3Da%2520b%26z%3D%25C3%25A9%26w%3Dc%2Bd%23part$/);
    await contentShows(fallback, 'the connection page with the failed page to return to');
    // Its first ping meets the closed port and fails.
    await delay(1500);
    await contentShows(fallback);

    web = await serve();
    pingUp = true;
    await pressRetry();
    const report = await web.waitForReport('deep');
    assert.equal(report.href, failed, 'the very page that failed, query and fragment included');
    const request = web.log.find((r) => r.path === DEEP_PATH);
    assert.equal(request.search, DEEP_QUERY);
    await contentShows(failed);
    assert.equal(app.lines.stderr.filter((l) => / did not load /.test(l)).length, 1, stderrText());
  }));

// A listener on the web app's port that never accepts, with its queue full:
// the kernel drops every further connection request, so that a connection
// is never made (perl-base is part of every Debian system).
async function unansweredPort(port) {
  const listener = spawn('perl', ['-MSocket', '-e', `
    socket(S, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
    setsockopt(S, SOL_SOCKET, SO_REUSEADDR, 1);
    bind(S, sockaddr_in(${port}, inet_aton("127.0.0.1"))) or die "bind: $!";
    listen(S, 0) or die "listen: $!";
    $| = 1; print "listening\\n"; sleep 600;`], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    listener.stdout.once('data', resolve);
    listener.once('exit', (code) => reject(new Error(`the listener ended with ${code}`)));
  });
  // One connection fills a queue of length 0; the next one waits in vain.
  const fillers = [connect(port, '127.0.0.1'), connect(port, '127.0.0.1')];
  for (const f of fillers) f.on('error', () => {});
  await delay(300);
  return {
    stop() {
      for (const f of fillers) f.destroy();
      listener.kill('SIGTERM');
    },
  };
}

// WebKit gives up on a load that the program starts (as the sign-in
// completion does) when no connection is made within about ten seconds; a
// navigation that a page starts waits for the system's own connect timeout.
// Seen through the backend's probe, which names the kind of each failure.
test('a load whose connection is never made is reported as a timeout', () =>
  onDisplay(display, 'connection-timeout', async () => {
    const port = await freePort();
    const unanswered = await unansweredPort(port);
    const probeHome = freshHome();
    const address = `http://127.0.0.1:${port}/page?q=1#f`;
    const probe = launchApp(executable('shell/gtk/tovra-gtk-probe'), { display, bus: null, home: probeHome, args: [address] });
    try {
      const line = await probe.waitForLine(/^load-failed /, { timeoutMs: 40000 });
      assert.equal(line.split(' ').slice(0, 3).join(' '), `load-failed timed_out ${address}`, line);
    } finally {
      await probe.stop();
      probeHome.remove();
      unanswered.stop();
    }
  }));
