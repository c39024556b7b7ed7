// Launch arguments are the program's data, never options: GLib's own
// command-line options (--gapplication-service, a leading "--") change
// neither how the single-instance guard behaves nor what reaches the
// deep-link intake, and every argument of a later launch (empty ones, bytes
// that are not UTF-8) arrives in the running instance exactly as given.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { findWindow, property, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

const program = executable('tovra-e2e');
const origin = new URL(testUrl).origin;
const SIGN_IN_HOST_PAGE = 'https://accounts.google.com/o/oauth2/v2/auth?client_id=tovra&response_type=code';
const WITHOUT_SIGN_IN = '[desktop] sign-in link without a sign-in in progress';

let display, bus, web, home, opener, app, windowId;
const launches = [];
const commands = [];

const challengeOf = (verifier) => createHash('sha256').update(verifier, 'ascii').digest().toString('base64url');
const newCode = () => `c0de-${randomBytes(9).toString('base64url')}`;
const sessionRequests = () => web.log.filter((r) => r.path === '/api/desktop/session');
const withoutSignInLines = () => app.lines.stderr.filter((line) => line === WITHOUT_SIGN_IN).length;

// A web app page that goes wherever the test sends it through /control.
const controlledPage = `<!doctype html><html><head><meta charset="utf-8"><title>Web app</title></head><body>
<script>
fetch('/report/loaded', { method: 'POST', body: JSON.stringify({ href: location.href }) });
setInterval(async () => {
  const answer = await (await fetch('/control')).json();
  if (answer.href) location.href = answer.href;
}, 150);
</script></body></html>`;

// `shellCode` runs the program through bash instead, for arguments that a
// JavaScript string cannot hold: "$0" is the program.
function launch(args, { shellCode } = {}) {
  const launched = shellCode
    ? launchApp('bash', { display, bus, home, args: ['-c', shellCode, program] })
    : launchApp(program, { display, bus, home, args });
  launches.push(launched);
  return launched;
}

// A later launch that must hand over, write nothing and end with status 0.
async function handOver(args, options) {
  const later = launch(args, options);
  const result = await Promise.race([later.exited, delay(15000).then(() => 'still running after 15 s')]);
  if (result?.code !== 0) await later.stop();
  const what = JSON.stringify(options?.shellCode ?? args);
  assert.deepEqual(result, { code: 0, signal: null }, `launch ${what}; stderr:\n${later.lines.stderr.join('\n')}`);
  assert.deepEqual(later.lines, { stdout: [], stderr: [] }, `launch ${what} wrote something`);
}

// Sends the content view to the sign-in host; returns the challenge the browser was given.
async function startSignIn() {
  const from = opener.opened().length;
  commands.push(SIGN_IN_HOST_PAGE);
  await until(() => opener.opened().length > from, 'the browser to be given the sign-in page', 20000);
  const match = /[?&]challenge=([A-Za-z0-9_-]{43})$/.exec(opener.opened()[from]);
  assert.ok(match, `the browser was given ${opener.opened()[from]}`);
  return match[1];
}

// The session request whose query starts with `?code=<encodedCode>&`, checked against the challenge.
async function sessionFor(encodedCode, challenge) {
  const request = await until(() => sessionRequests().find((r) => r.search.startsWith(`?code=${encodedCode}&verifier=`)),
    `the session request with code ${encodedCode}`, 20000).catch((error) => {
    error.message += `; session requests: ${sessionRequests().map((r) => r.search.replace(/&verifier=.*/, '')).join(' ')}`;
    throw error;
  });
  assert.equal(challengeOf(new URLSearchParams(request.search).get('verifier')), challenge);
}

async function minimize() {
  await run('xdotool', ['windowminimize', '--sync', windowId], { env: display.env });
  await until(async () => (await wmState(display, windowId)).includes('_NET_WM_STATE_HIDDEN'), 'the window minimized', 20000);
}

async function broughtToFront() {
  await until(async () => {
    const state = await wmState(display, windowId);
    return !state.includes('_NET_WM_STATE_HIDDEN') && /Normal/.test(await property(display, windowId, 'WM_STATE'));
  }, 'the window restored and mapped', 20000);
}

// Hands over launches that must not complete the pending sign-in, then shows
// that it is still pending: a proper link completes it.
async function noneCompletes(pending, launchList) {
  const requests = sessionRequests().length;
  const lines = withoutSignInLines();
  for (const [args, options] of launchList) await handOver(args, options);
  await delay(1500);
  assert.equal(sessionRequests().length, requests, 'no session request');
  assert.equal(withoutSignInLines(), lines, 'no link reached the sign-in completion');
  const code = newCode();
  await handOver([`tovra://auth?code=${code}`]);
  await sessionFor(code, pending);
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/', (req, res) => web.html(req, res, controlledPage));
  web.route('/control', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify({ href: commands.shift() || null }));
  });
  web.route('/api/desktop/session', (req, res) => web.html(req, res, controlledPage));
  home = freshHome();
  opener = installRecordingOpener(home);
  // GLib's option for a windowless service instance, on the first launch.
  app = launch(['--gapplication-service']);
});

after(async () => {
  for (const launched of launches) if (launched.running()) await launched.stop();
  await release(home, web, bus, display);
});

test('a first launch with GLib\'s service option opens the window, and a later launch\'s link reaches it', () =>
  onDisplay(display, 'service-option-first', async () => {
    windowId = await findWindow(display, { pid: app.pid, title: 'Tovra', timeoutMs: 30000 });
    await until(() => web.reports('loaded').length > 0, 'the web app in the content view', 30000);
    const pending = await startSignIn();
    const code = newCode();
    await handOver([`tovra://auth?code=${code}`]);
    await sessionFor(code, pending);
  }));

test('a link after "--" comes with another argument: it is ignored, and the window still comes forward', () =>
  onDisplay(display, 'double-dash', async () => {
    const pending = await startSignIn();
    await minimize();
    const requests = sessionRequests().length;
    await handOver(['--', `tovra://auth?code=${newCode()}`]);
    await broughtToFront();
    await delay(1500);
    assert.equal(sessionRequests().length, requests, 'the stand-in got no session request');
    await noneCompletes(pending, []);
  }));

test('later launches with GLib\'s options or empty arguments are argument lists like any other', () =>
  onDisplay(display, 'options-and-empty', async () => {
    const pending = await startSignIn();
    const link = `tovra://auth?code=${newCode()}`;
    await noneCompletes(pending, [
      [['--gapplication-service']],
      [['--gapplication-service', link]],
      [[link, '--gapplication-service']],
      [[link, '']],
      [['', link]],
      [['']],
      [['--', '--', link]],
    ]);
    assert.ok(app.running());
  }));

test('an argument that is not UTF-8 is an argument like any other', () =>
  onDisplay(display, 'not-utf-8', async () => {
    const pending = await startSignIn();
    // Through bash, for the byte 0xFF that a JavaScript string cannot pass on.
    const link = `tovra://auth?code=${newCode()}`;
    await noneCompletes(pending, [
      [[], { shellCode: `exec "$0" "${link}" "$(printf "\\377")"` }],
      [[], { shellCode: `exec "$0" "$(printf "\\377")" "${link}"` }],
    ]);
    // A code with that byte: its query value is read as the URL Standard
    // reads form values, the byte becoming U+FFFD.
    const next = await startSignIn();
    await handOver([], { shellCode: 'exec "$0" "$(printf "tovra://auth?code=A\\377B")"' });
    await sessionFor('A%EF%BF%BDB', next);
  }));
