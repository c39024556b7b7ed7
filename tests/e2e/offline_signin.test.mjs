// A sign-in link that arrives while the web app cannot be reached, with the
// real program: the session address with the code and the verifier never
// reaches standard error, an address a page can read, or a file; it waits in
// the program and is loaded once, as a secret (no-store), when the web app
// answers again, and dies with the program when it never does.
//
// What the content view shows is read from the engine's remote inspector,
// which lists every web view with its current address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp, controlledPage } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { findWindow, key, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { freePort } from './lib/ports.mjs';

const program = executable('tovra-e2e');
const origin = new URL(testUrl).origin;
const webUrl = new URL(testUrl).href;
const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const TITLE_BAR_PAGE = 'tovra-app://tovra.localhost/titlebar.html';
const SESSION_PATH = '/api/desktop/session';
const SIGN_IN_HOST_PAGE = 'https://accounts.google.com/o/oauth2/v2/auth?client_id=tovra&response_type=code';
// The connection page that waits for the web app without naming a page of it.
const WAITING_PAGE = `${CONNECTION_PAGE}?${new URLSearchParams({ volver: webUrl })}`;

let display, bus, web, home, opener, app, windowId, inspectorPort;
const servers = [];   // every run of the stand-in, for the whole request log
const launches = [];  // every process of the run, for the search of their output
const codes = [];     // every code handed to the program
const challenges = new Set();  // every challenge the browser was given
const seen = new Set();        // every address the content view was seen at
let watching = true;

const challengeOf = (verifier) => createHash('sha256').update(verifier, 'ascii').digest('base64url');
const newCode = () => `c0de-${randomBytes(9).toString('base64url')}`;
const requests = () => servers.flatMap((s) => s.log);
const sessionRequests = () => requests().filter((r) => r.path === SESSION_PATH);

// The stand-in's pages report each load and go where the test sends them.
const commands = [];

// Answers as a careless web app might, with headers that let any cache keep
// the page for an hour.
const cacheable = (type) => ({
  'Content-Type': type,
  'Last-Modified': new Date(Date.now() - 86400000).toUTCString(),
  'Cache-Control': 'public, max-age=3600',
});

// What the session address does: answer with a page, or send the browser on.
let sessionAnswer = 'page';
// Whether /bienvenida breaks its connections before any answer, and whether
// the ping says the web app is up.
let welcomeBroken = false;
let pingUp = true;

async function serve() {
  const server = await startWebApp({ port: testPort });
  server.route('/control', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify({ href: commands.shift() || null }));
  });
  server.route('/', (req, res) => server.html(req, res, controlledPage('Web app')));
  server.route(SESSION_PATH, (req, res, url) => {
    if (sessionAnswer === 'redirect') {
      res.writeHead(302, { Location: `/bienvenida?token=${url.searchParams.get('code')}`, 'Cache-Control': 'no-store' });
      res.end();
      return;
    }
    res.writeHead(200, cacheable('text/html; charset=utf-8'));
    res.end(controlledPage('Session').replace('<script>', '<script src="/session.js"></script><script>'));
  });
  server.route('/session.js', (req, res) => {
    res.writeHead(200, cacheable('text/javascript'));
    res.end('window.sessionScript = true;');
  });
  server.pingWhen(() => pingUp);
  server.route('/bienvenida', (req, res) => {
    if (welcomeBroken) {
      req.socket.destroy();
      return;
    }
    res.writeHead(200, cacheable('text/html; charset=utf-8'));
    res.end(controlledPage('Bienvenida'));
  });
  servers.push(server);
  return server;
}

// The addresses of the content view's pages, as the engine's inspector lists them.
async function contentAddresses() {
  const listing = await (await fetch(`http://127.0.0.1:${inspectorPort}/`)).text();
  return [...listing.matchAll(/<div class="targeturl">(.*?)<\/div>/g)]
    .map((m) => m[1].replaceAll('&quot;', '"').replaceAll('&#39;', "'").replaceAll('&lt;', '<')
      .replaceAll('&gt;', '>').replaceAll('&amp;', '&'))
    .filter((a) => a !== TITLE_BAR_PAGE);
}

// Notes every address the content view shows while the tests run.
async function watchAddresses() {
  while (watching) {
    try { for (const address of await contentAddresses()) seen.add(address); } catch {}
    await delay(100);
  }
}

async function contentShows(address, what = address) {
  let last = [];
  try {
    await until(async () => {
      last = await contentAddresses();
      return last.length === 1 && last[0] === address;
    }, what, 30000);
  } catch {
    assert.fail(`the content view shows ${last.join(' and ') || 'nothing'}, not ${what}`);
  }
}

// A later launch that must hand over and end with status 0, writing nothing.
async function handOver(args) {
  const later = launchApp(program, { display, bus, home, args });
  launches.push(later);
  const result = await Promise.race([later.exited, delay(15000).then(() => 'still running after 15 s')]);
  if (result?.code !== 0) await later.stop();
  assert.deepEqual(result, { code: 0, signal: null }, `launch ${JSON.stringify(args)}; stderr:\n${later.lines.stderr.join('\n')}`);
  assert.deepEqual(later.lines, { stdout: [], stderr: [] }, `launch ${JSON.stringify(args)} wrote something`);
}

// Sends the web app page to the sign-in host; returns the challenge that the
// recording browser was given.
async function startSignIn() {
  const from = opener.opened().length;
  commands.push(SIGN_IN_HOST_PAGE);
  await until(() => opener.opened().length > from, 'the browser to be given an address', 20000);
  const match = /\/desktop\/login\?challenge=([A-Za-z0-9_-]{43})$/.exec(opener.opened().at(-1));
  assert.ok(match, `the browser was given ${opener.opened().at(-1)}`);
  challenges.add(match[1]);
  return match[1];
}

// Hands a new sign-in link to the running instance; returns its code.
async function deliverLink() {
  const code = newCode();
  codes.push(code);
  await handOver([`tovra://auth?code=${code}`]);
  return code;
}

const didNotLoad = (from) => app.lines.stderr.slice(from).filter((line) => / did not load \(/.test(line));

// Presses the connection page's retry button (the first Tab reaches it) and
// waits for `done()`; the page's own automatic retry, a minute later, would
// do too.
async function retryUntil(done, what) {
  await key(display, windowId, 'Tab');
  await delay(100);
  await key(display, windowId, 'Return');
  await until(done, what, 75000);
}

// Every code, and every 43-character base64url run whose SHA-256 is a
// challenge of the run (that is, a verifier), found in `text`.
function secretsIn(text) {
  const found = codes.filter((code) => text.includes(code));
  for (const [run] of text.matchAll(/[A-Za-z0-9_-]{43,}/g))
    for (let i = 0; i + 43 <= run.length; i++)
      if (challenges.has(challengeOf(run.slice(i, i + 43)))) found.push(run.slice(i, i + 43));
  return found;
}

function filesWithSecrets(path, found = []) {
  const info = statSync(path, { throwIfNoEntry: false });
  if (!info) return found;
  if (info.isDirectory()) {
    for (const entry of readdirSync(path)) filesWithSecrets(join(path, entry), found);
  } else if (info.isFile()) {
    const secrets = secretsIn(readFileSync(path).toString('latin1'));
    if (secrets.length) found.push(`${path}: ${secrets.join(', ')}`);
  }
  return found;
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await serve();
  home = freshHome();
  opener = installRecordingOpener(home);
  inspectorPort = await freePort();
  app = launchApp(program, { display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` } });
  launches.push(app);
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
  await until(() => web.reports('loaded').some((r) => r.title === 'Web app'), 'the web app in the content view', 30000);
  watchAddresses();
});

after(async () => {
  watching = false;
  for (const launched of launches) if (launched.running()) await launched.stop();
  await release(home, web, bus, display);
});

test('a link while the web app is down waits in the program and is loaded once, as a secret, when it answers', () =>
  onDisplay(display, 'link-while-down', async () => {
    const challenge = await startSignIn();
    await web.close();
    const from = app.lines.stderr.length;
    const code = await deliverLink();

    const line = await app.waitForLine(/ did not load \(/, { stream: 'stderr', from });
    assert.equal(line, `[desktop] ${origin}${SESSION_PATH} did not load (12)`);
    await contentShows(WAITING_PAGE, 'the connection page that returns to the web URL');
    await delay(1500);  // its first ping has failed by now; the page stays
    await contentShows(WAITING_PAGE);

    web = await serve();
    await retryUntil(() => sessionRequests().length > 0, 'the session request');
    const shown = await until(() => web.reports('loaded').find((r) => r.title === 'Session'), 'the session page', 20000);
    await delay(2000);  // time for a second request, if one were to come
    const sessions = sessionRequests();
    assert.equal(sessions.length, 1, JSON.stringify(sessions.map((r) => r.search)));
    const query = new URLSearchParams(sessions[0].search);
    assert.equal(query.get('code'), code);
    assert.equal(challengeOf(query.get('verifier')), challenge, 'the verifier hashes to the challenge the browser was given');
    assert.equal(sessions[0].search, `?code=${code}&verifier=${query.get('verifier')}`);
    assert.equal(sessions[0].headers['cache-control'], 'no-store');
    assert.equal(shown.href, `${origin}${SESSION_PATH}${sessions[0].search}`);
    assert.deepEqual(didNotLoad(from), [line]);
  }));

test('a page the session address redirects to, failing, waits in the same way and its address stays out of sight', () =>
  onDisplay(display, 'redirect-target-fails', async () => {
    const challenge = await startSignIn();
    sessionAnswer = 'redirect';
    welcomeBroken = true;
    pingUp = false;
    try {
      const from = app.lines.stderr.length;
      const sessionsBefore = sessionRequests().length;
      const code = await deliverLink();
      const line = await app.waitForLine(/ did not load \(/, { stream: 'stderr', from });
      assert.match(line, new RegExp(`^\\[desktop\\] ${origin.replace(/\./g, '\\.')}/bienvenida did not load \\(\\d+\\)$`));
      await contentShows(WAITING_PAGE, 'the connection page that returns to the web URL');

      const fixed = requests().length;
      welcomeBroken = false;
      pingUp = true;
      await retryUntil(() => web.reports('loaded').some((r) => r.title === 'Bienvenida'), 'the welcome page');
      const welcome = web.reports('loaded').find((r) => r.title === 'Bienvenida');
      assert.equal(welcome.href, `${origin}/bienvenida?token=${code}`);
      await delay(2000);
      // The page that failed is asked for again, token and all, as a secret;
      // the session address is not.
      const asked = requests().slice(fixed).filter((r) => r.path === '/bienvenida' || r.path === SESSION_PATH);
      assert.deepEqual(asked.map((r) => [r.path, r.search, r.headers['cache-control']]),
        [['/bienvenida', `?token=${code}`, 'no-store']]);
      const sessions = sessionRequests().slice(sessionsBefore);
      assert.equal(sessions.length, 1, 'the session address was asked for once');
      assert.equal(challengeOf(new URLSearchParams(sessions[0].search).get('verifier')), challenge);
      assert.deepEqual(didNotLoad(from), [line]);
    } finally {
      sessionAnswer = 'page';
      welcomeBroken = false;
      pingUp = true;
    }
  }));

test('a link whose web app never answers again leaves nothing behind', () =>
  onDisplay(display, 'never-back', async () => {
    await startSignIn();
    await web.close();
    const from = app.lines.stderr.length;
    await deliverLink();
    await app.waitForLine(/ did not load \(/, { stream: 'stderr', from });
    await contentShows(WAITING_PAGE);
    await delay(3000);
    await app.stop();
  }));

test('no code or verifier on any output, in any address a page could read, or in any file of the home', () =>
  onDisplay(display, 'nothing-left', async () => {
    assert.equal(codes.length, 3);
    assert.equal(challenges.size, 3);
    for (const launched of launches) {
      const output = [...launched.lines.stderr, ...launched.lines.stdout].join('\n');
      assert.deepEqual(secretsIn(output), [], `process ${launched.pid} wrote a secret:\n${output}`);
    }
    // Only the web app's own pages that were asked for with them carry them.
    const pages = [...seen].filter((a) => !a.startsWith(`${origin}${SESSION_PATH}?`) && !a.startsWith(`${origin}/bienvenida?`));
    assert.ok(pages.includes(WAITING_PAGE), `the watch saw the connection page: ${[...seen].join('\n')}`);
    assert.deepEqual(pages.filter((a) => secretsIn(a).length > 0), []);
    assert.deepEqual(filesWithSecrets(home.dirs.HOME), [], 'files holding a code or a verifier after the program ended');
  }));
