// The desktop sign-in with the real program on a private session bus: the web
// app sends the content view to the sign-in host, the desktop's default
// browser (a recording handler here) is given the desktop sign-in page, and a
// second launch with the tovra:// link, as the browser makes it, hands the link
// to the running instance, which opens the session address with the code and
// the verifier, also from the connection page. Also: later launches only
// raise the window, arrive in order and never open a window of their own;
// without a session bus the program runs on its own; another user's launch
// never reaches the instance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { appendFileSync, chmodSync, chownSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp, controlledPage } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { findWindow, property, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

const program = executable('tovra-e2e');
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '../..');
const origin = new URL(testUrl).origin;
const SIGN_IN_HOST_PAGE = 'https://accounts.google.com/o/oauth2/v2/auth?client_id=tovra&response_type=code';
const WITHOUT_SIGN_IN = '[desktop] sign-in link without a sign-in in progress';

let display, bus, web, home, opener, clients, app;
const launches = [];  // every process of the run, for the search of their output
const secrets = [];   // every code and verifier of the run

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
const challengeOf = (verifier) => base64url(createHash('sha256').update(verifier, 'ascii').digest());
const newCode = () => `c0de-${randomBytes(9).toString('base64url')}`;

// Every change of the window manager's list of client windows while it runs:
// openbox writes the list whenever it takes on or lets go of a window, so a
// window that is mapped even for a moment leaves lines here.
function watchClientList(display) {
  const spy = spawn('xprop', ['-root', '-spy', '_NET_CLIENT_LIST'], { env: display.env, stdio: ['ignore', 'pipe', 'ignore'] });
  const lines = [];
  let rest = '';
  spy.stdout.setEncoding('utf8');
  spy.stdout.on('data', (chunk) => {
    rest += chunk;
    const parts = rest.split('\n');
    rest = parts.pop();
    lines.push(...parts.map((line) => line.replace(/^[^#]*#\s*/, '').trim()));
  });
  return {
    lines,
    // The windows listed now, waiting for the first report.
    async current() {
      await until(() => lines.length > 0, 'the client list');
      return lines.at(-1);
    },
    // Where the list stands now, for unchangedSince.
    async mark() {
      await this.current();
      return lines.length;
    },
    // Fails if the list was written since `mark`.
    async unchangedSince(mark) {
      await delay(300);  // the last notices on their way
      assert.deepEqual(lines.slice(mark), [], 'no window came or went');
    },
    stop() { spy.kill('SIGTERM'); },
  };
}

// The stand-in's pages report each load with their address and obey
// commands: each polls /control and goes where the test sends it.
const commands = [];
let pingAnswers = true;

function launch(args, { user, env } = {}) {
  const launched = user
    ? launchApp('setpriv', { display, bus, home: user.home, args: [`--reuid=${user.uid}`, `--regid=${user.uid}`, '--clear-groups', program, ...args] })
    : launchApp(program, { display, bus, home, args, env });
  launched.startedAt = Date.now();
  launches.push(launched);
  return launched;
}

// A later launch that must hand over and end with status 0.
async function handOver(args, { env } = {}) {
  const later = launch(args, { env });
  const result = await Promise.race([later.exited, delay(15000).then(() => 'still running after 15 s')]);
  if (result?.code !== 0) await later.stop();
  assert.deepEqual(result, { code: 0, signal: null }, `launch ${JSON.stringify(args)}; stderr:\n${later.lines.stderr.join('\n')}`);
  assert.deepEqual(later.lines, { stdout: [], stderr: [] }, `launch ${JSON.stringify(args)} wrote something`);
  return Date.now() - later.startedAt;
}

async function minimize(id) {
  await run('xdotool', ['windowminimize', '--sync', id], { env: display.env });
  await until(async () => (await wmState(display, id)).includes('_NET_WM_STATE_HIDDEN'), 'the window minimized');
}

// Restored, mapped and the active window.
async function broughtToFront(id) {
  await until(async () => {
    const state = await wmState(display, id);
    return !state.includes('_NET_WM_STATE_HIDDEN') && /Normal/.test(await property(display, id, 'WM_STATE'));
  }, 'the window restored and mapped');
  await until(async () => (await run('xdotool', ['getactivewindow'], { env: display.env })).stdout.trim() === String(id),
    'the window to become the active one');
}

const sessionRequests = () => web.log.filter((r) => r.path === '/api/desktop/session');
const withoutSignInLines = () => app.lines.stderr.filter((line) => line === WITHOUT_SIGN_IN).length;

// Sends the content view to the sign-in host and returns the challenge that
// the recording browser was given.
async function startSignIn() {
  const from = opener.opened().length;
  commands.push(SIGN_IN_HOST_PAGE);
  await until(() => opener.opened().length > from, 'the browser to be given an address');
  await delay(300);
  const opened = opener.opened().slice(from);
  assert.equal(opened.length, 1, `the browser was given one address: ${JSON.stringify(opened)}`);
  const match = new RegExp(`^${origin.replace(/\./g, '\\.')}/desktop/login\\?challenge=([A-Za-z0-9_-]{43})$`).exec(opened[0]);
  assert.ok(match, `the browser was given ${opened[0]}`);
  return match[1];
}

// The session request with `code`, checked against the challenge of its sign-in.
async function sessionFor(code, challenge) {
  const request = await until(() => sessionRequests().find((r) => new URLSearchParams(r.search).get('code') === code),
    `the session request with code ${code}`, 20000);
  const query = new URLSearchParams(request.search);
  assert.deepEqual([...query.keys()], ['code', 'verifier']);
  const verifier = query.get('verifier');
  secrets.push(code, verifier);
  assert.match(verifier, /^[A-Za-z0-9_-]{43}$/);
  assert.equal(challengeOf(verifier), challenge, 'the verifier hashes to the challenge the browser was given');
  assert.equal(request.search, `?code=${code}&verifier=${verifier}`);
  return verifier;
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/control', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify({ href: commands.shift() || null }));
  });
  web.route('/', (req, res) => web.html(req, res, controlledPage('Web app')));
  web.pingWhen(() => pingAnswers);
  // A page of the web app whose connection breaks before any answer.
  web.route('/broken', (req) => req.socket.destroy());
  // Answered as a careless web app might, with a page and a script that any
  // cache may keep for an hour: the program itself must keep the engine's disk
  // cache from holding the address, verifier and all, whether as the page's
  // own record or as the record of what the page loaded.
  const cacheable = (type) => ({
    'Content-Type': type,
    'Last-Modified': new Date(Date.now() - 86400000).toUTCString(),
    'Cache-Control': 'public, max-age=3600',
  });
  web.route('/api/desktop/session', (req, res) => {
    res.writeHead(200, cacheable('text/html; charset=utf-8'));
    res.end(controlledPage('Session').replace('<script>', '<script src="/session.js"></script><script>'));
  });
  web.route('/session.js', (req, res) => {
    res.writeHead(200, cacheable('text/javascript'));
    res.end('window.sessionScript = true;');
  });
  home = freshHome();
  opener = installRecordingOpener(home);
  clients = watchClientList(display);
  // Started, as the desktop would for a link while no instance runs, with a
  // sign-in link as its only argument.
  app = launch([`tovra://auth?code=${newCode()}`]);
  await findWindow(display, { pid: app.pid, title: 'Tovra' });
  await until(() => web.reports('loaded').some((r) => r.title === 'Web app'), 'the web app in the content view', 30000);
});

after(async () => {
  clients?.stop();
  // The launches that handed over are long gone, with no helpers left.
  for (const launched of launches) if (launched.running()) await launched.stop();
  await release(home, web, bus, display);
});

test('a link that starts the program is examined before anyone listens: it has no effect', () =>
  onDisplay(display, 'link-at-start', async () => {
    assert.deepEqual(app.lines.stderr.filter((line) => line.startsWith('[desktop]')), []);
    assert.deepEqual(sessionRequests(), []);
    assert.deepEqual(opener.opened(), []);
  }));

let challenge, code, verifier;

test('the sign-in host opens the desktop sign-in page in the browser, and the content view stays', () =>
  onDisplay(display, 'sign-in-start', async () => {
    const loadsBefore = web.reports('loaded').length;
    challenge = await startSignIn();
    await delay(500);
    assert.equal(opener.opened().length, 1, 'the sign-in host itself is not handed to the browser');
    assert.equal(web.reports('loaded').length, loadsBefore, 'the content view did not move');
    assert.ok(!web.log.some((r) => r.path === '/desktop/login'), 'the sign-in page is for the browser only');
  }));

test('the browser\'s launch with the sign-in link ends at once; the running window opens the session address and comes to the front', () =>
  onDisplay(display, 'sign-in-link', async () => {
    // The user was in the browser meanwhile; the window was out of the way.
    const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
    await minimize(id);
    const listed = await clients.mark();
    code = newCode();
    const took = await handOver([`tovra://auth?code=${code}`]);
    verifier = await sessionFor(code, challenge);
    await broughtToFront(id);
    const shown = await until(() => web.reports('loaded').find((r) => r.title === 'Session'), 'the session page');
    assert.equal(shown.href, `${origin}/api/desktop/session?code=${code}&verifier=${verifier}`);
    await clients.unchangedSince(listed);
    console.log(`# hand-off of the sign-in link: the second process ended after ${took} ms`);
  }));

test('the same link again writes the diagnostic line and sends nothing', () =>
  onDisplay(display, 'link-twice', async () => {
    const requests = sessionRequests().length;
    const lines = withoutSignInLines();
    await handOver([`tovra://auth?code=${code}`]);
    await until(() => withoutSignInLines() === lines + 1, 'the diagnostic line');
    await delay(1000);
    assert.equal(sessionRequests().length, requests);
  }));

test('a launch without arguments brings the minimized window back', () =>
  onDisplay(display, 'raise', async () => {
    const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
    await minimize(id);
    const listed = await clients.mark();
    const requests = web.log.length;
    await handOver([]);
    await broughtToFront(id);
    await clients.unchangedSince(listed);
    assert.ok(!web.log.slice(requests).some((r) => r.path === '/api/desktop/session'));
  }));

// The startup-notification messages that clients send to the root window.
function watchStartupMessages(display) {
  const xev = spawn('xev', ['-root', '-event', 'property'], { env: display.env, stdio: ['ignore', 'pipe', 'ignore'] });
  let text = '';
  xev.stdout.setEncoding('utf8');
  xev.stdout.on('data', (chunk) => { text += chunk; });
  return {
    count: () => (text.match(/_NET_STARTUP_INFO_BEGIN/g) ?? []).length,
    stop() { xev.kill('SIGTERM'); },
  };
}

test('a later launch hands its startup-notification id to the running instance, which completes it', () =>
  onDisplay(display, 'startup-id', async () => {
    const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
    const leader = /0x[0-9a-f]+/.exec(await property(display, id, 'WM_CLIENT_LEADER'))?.[0];
    assert.ok(leader, 'the window names its client leader');
    const messages = watchStartupMessages(display);
    try {
      await delay(300);  // xev listening
      assert.equal(messages.count(), 0);
      const startupId = `tovra-e2e-${randomBytes(4).toString('hex')}_TIME${Date.now() % 2 ** 31}`;
      await handOver([], { env: { DESKTOP_STARTUP_ID: startupId } });
      await until(async () => (await property(display, leader, '_NET_STARTUP_ID')) === `"${startupId}"`,
        'the launch\'s startup id on the running instance');
      await broughtToFront(id);
      // Without the message the desktop would show the launch as starting until it gives up.
      await until(() => messages.count() > 0, 'the startup notification completed');
    } finally {
      messages.stop();
    }
  }));

test('a link whose scheme is written in upper case completes a sign-in', () =>
  onDisplay(display, 'upper-case-scheme', async () => {
    const next = await startSignIn();
    const upper = newCode();
    await handOver([`TOVRA://auth?code=${upper}`]);
    await sessionFor(upper, next);
  }));

test('the desktop entry that registers the tovra scheme delivers a link opened through the desktop', () =>
  onDisplay(display, 'desktop-entry', async () => {
    // The entry as installed, naming this build's program; GIO is what a
    // browser calls on when a page sends it to a tovra: link.
    const entry = readFileSync(join(sourceDir, 'packaging/tovra.desktop.in'), 'utf8')
      .replaceAll('@TOVRA_DESKTOP_EXEC@', program).replaceAll('@TOVRA_DESKTOP_TRYEXEC@', program);
    writeFileSync(join(home.dirs.XDG_DATA_HOME, 'applications/com.tovra.desktop.desktop'), entry);
    appendFileSync(join(home.dirs.XDG_CONFIG_HOME, 'mimeapps.list'), 'x-scheme-handler/tovra=com.tovra.desktop.desktop\n');
    const pending = await startSignIn();
    const listed = await clients.mark();
    const linked = `${newCode()}.+%2B`;
    const env = { PATH: process.env.PATH, ...home.dirs, DISPLAY: display.display, DBUS_SESSION_BUS_ADDRESS: bus.address };
    const opened = await run('gio', ['open', `tovra://auth?code=${linked}`], { env });
    assert.equal(opened.code, 0, opened.stderr);
    // Decoded from the link ("+" a space, "%2B" a plus) and encoded again.
    const request = await until(() => sessionRequests().find((r) => r.search.startsWith(`?code=${linked}&verifier=`)),
      'the session request of the link opened through the desktop');
    const verifier = new URLSearchParams(request.search).get('verifier');
    secrets.push(linked, verifier);
    assert.equal(challengeOf(verifier), pending);
    await clients.unchangedSince(listed);
  }));

test('a sign-in link that arrives while the connection page waits still opens the session address', () =>
  onDisplay(display, 'link-on-connection-page', async () => {
    const pending = await startSignIn();
    pingAnswers = false;
    try {
      const from = web.log.length;
      commands.push(`${origin}/broken`);
      // The page-load watcher sent the content view to the connection page,
      // which now pings a web app that says it is down.
      await until(() => {
        const broken = web.log.findIndex((r, i) => i >= from && r.path === '/broken');
        return broken >= 0 && web.log.slice(broken).some((r) => r.path === '/api/desktop/ping');
      }, 'the connection page pinging after the broken page');
      const linked = newCode();
      await handOver([`tovra://auth?code=${linked}`]);
      const verifier = await sessionFor(linked, pending);
      await until(() => web.reports('loaded').some((r) => r.title === 'Session' && r.href.endsWith(`verifier=${verifier}`)),
        'the session page in the content view');
    } finally {
      pingAnswers = true;
    }
  }));

test('fifty launches in a row reach the running instance in order and open no window', () =>
  onDisplay(display, 'fifty', async () => {
    const pending = await startSignIn();
    const listed = await clients.mark();
    const requests = sessionRequests().length;
    const lines = withoutSignInLines();
    // Before the first code only launches that leave the sign-in pending; the
    // first code completes it; every later code finds nothing pending. A
    // launch handled out of order would send another code or lose a line.
    const first = newCode();
    const later = [];
    const argumentLists = [];
    for (let i = 0; i < 50; i++) {
      if (i === 23) argumentLists.push([`tovra://auth?code=${first}`]);
      else if (i > 23 && i % 3 === 0) { const c = newCode(); later.push(c); argumentLists.push([`tovra://auth?code=${c}`]); }
      else if (i % 4 === 1) argumentLists.push(['tovra://auth?state=no-code']);
      else if (i % 4 === 2) argumentLists.push([`tovra://auth?code=${newCode()}`, 'second-argument']);
      else if (i % 4 === 3) argumentLists.push([`${origin}/auth?code=${newCode()}`]);
      else argumentLists.push([]);
    }
    const times = [];
    for (const args of argumentLists) times.push(await handOver(args));
    await sessionFor(first, pending);
    await until(() => withoutSignInLines() === lines + later.length,
      `${later.length} diagnostic lines, one for each later code`);
    await delay(1000);
    assert.deepEqual(sessionRequests().slice(requests).map((r) => new URLSearchParams(r.search).get('code')), [first]);
    assert.equal(withoutSignInLines(), lines + later.length);
    await clients.unchangedSince(listed);
    assert.ok(app.running());
    times.sort((a, b) => a - b);
    console.log(`# fifty hand-offs: median ${times[25]} ms, slowest ${times[49]} ms per launch`);
  }));

test('twenty launches at the same moment all reach the instance, and none opens a window', () =>
  onDisplay(display, 'burst', async () => {
    const listed = await clients.mark();
    const lines = withoutSignInLines();
    // Nothing is pending: each code yields one diagnostic line.
    const argumentLists = Array.from({ length: 20 }, (_, i) => (i % 2 ? [] : [`tovra://auth?code=${newCode()}`]));
    await Promise.all(argumentLists.map((args) => handOver(args)));
    await until(() => withoutSignInLines() === lines + 10, 'ten diagnostic lines');
    await clients.unchangedSince(listed);
  }));

test('another user\'s launch never reaches the running instance', () =>
  onDisplay(display, 'other-user', async () => {
    const pending = await startSignIn();
    // The bus socket's folder is open to everyone here, so what keeps the
    // other user out is the bus itself: it admits only the uid that runs it.
    const socket = /unix:path=([^,]+)/.exec(bus.address)?.[1];
    assert.ok(socket, bus.address);
    chmodSync(dirname(socket), 0o755);
    const nobody = 65534;
    const asNobody = await run('setpriv', [`--reuid=${nobody}`, `--regid=${nobody}`, '--clear-groups',
      'dbus-send', `--bus=${bus.address}`, '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
      'org.freedesktop.DBus.ListNames']);
    assert.notEqual(asNobody.code, 0, `the bus admitted uid ${nobody}: ${asNobody.stdout}`);

    const otherHome = freshHome();
    const walk = (path) => { chownSync(path, nobody, nobody); if (statSync(path).isDirectory()) for (const e of readdirSync(path)) walk(join(path, e)); };
    walk(otherHome.dirs.HOME);
    try {
      const lines = withoutSignInLines();
      const stranger = launch([`tovra://auth?code=${newCode()}`], { user: { uid: nobody, home: otherHome } });
      // Refused by the bus, it runs on its own, with a window of its own.
      const result = await Promise.race([
        stranger.exited.then((r) => `exited ${JSON.stringify(r)}`),
        findWindow(display, { pid: stranger.pid, title: 'Tovra', timeoutMs: 30000 }).then(() => 'own window'),
      ]);
      assert.equal(result, 'own window', `stderr:\n${stranger.lines.stderr.join('\n')}`);
      await delay(1000);
      assert.equal(withoutSignInLines(), lines);
      await stranger.stop();
      // The sign-in is still pending for the user's own browser.
      const mine = newCode();
      await handOver([`tovra://auth?code=${mine}`]);
      await sessionFor(mine, pending);
    } finally {
      chmodSync(dirname(socket), 0o700);
      otherHome.remove();
    }
  }));

test('with no session bus reachable the program starts as an ordinary instance', () =>
  onDisplay(display, 'no-bus', async () => {
    const alone = freshHome();
    try {
      const loads = web.reports('loaded').length;
      const ordinary = launchApp(program, {
        display, bus, home: alone, env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(alone.dirs.HOME, 'no-bus-here')}` },
      });
      launches.push(ordinary);
      const listed = await clients.current();
      await findWindow(display, { pid: ordinary.pid, title: 'Tovra', timeoutMs: 30000 });
      await until(async () => (await clients.current()) !== listed, 'the new window in the client list');
      await until(() => web.reports('loaded').length > loads, 'the web app in the second window', 30000);
      assert.ok(ordinary.running() && app.running());
      await ordinary.stop();
    } finally {
      alone.remove();
    }
  }));

test('neither a code nor a verifier reaches standard error, standard output or the disk', () =>
  onDisplay(display, 'secrets', async () => {
    assert.ok(secrets.length >= 8, `${secrets.length} secrets collected`);
    for (const launched of launches) {
      const output = [...launched.lines.stderr, ...launched.lines.stdout].join('\n');
      for (const secret of secrets) assert.ok(!output.includes(secret), `process ${launched.pid} wrote ${secret}:\n${output}`);
    }
    // Every file of the user's home: configuration, data, cache and state.
    const search = (path, found = []) => {
      const info = statSync(path, { throwIfNoEntry: false });
      if (!info) return found;
      if (info.isDirectory()) { for (const entry of readdirSync(path)) search(join(path, entry), found); return found; }
      if (!info.isFile()) return found;
      const content = readFileSync(path).toString('latin1');
      for (const secret of secrets.filter((s) => s.length === 43)) if (content.includes(secret)) found.push(path);
      return found;
    };
    // The engine writes the record of what a page loaded a few seconds after
    // it, and the program clears the disk cache once it may have been
    // written: the last session page is at most a few seconds old here.
    let found = search(home.dirs.HOME);
    const end = Date.now() + 30000;
    while (found.length > 0 && Date.now() < end) {
      await delay(500);
      found = search(home.dirs.HOME);
    }
    assert.deepEqual(found, [], 'files holding a verifier 30 s after the last session page');
  }));
