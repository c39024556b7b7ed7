// What a browser tab gives the web app, in the real program against the
// loopback stand-in: notifications as the desktop's (a stand-in notification
// service on the test bus), camera, microphone and screen after the user's
// answer in a native dialog (WebKit's mock devices, turned on by a test-only
// GTK module), the clipboard, and full screen and back. Frames, of the web
// app's origin or another (`localhost` on the same port), get none of these.
//
// The web app's page runs what the stand-in hands out at `/command`; an
// action marked `click` waits for a real click on the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, key, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

// This file's folder (Node 18 has no import.meta.dirname).
const here = dirname(fileURLToPath(import.meta.url));

const OTHER = `http://localhost:${testPort}`;
let display, bus, notices, web, home, app, windowId;
let clicks = 0;  // the commands armed for a click so far
const commands = [];

const WEB_APP_PAGE = `<!doctype html><meta charset="utf-8"><title>Web app</title>
<body style="margin:0"><div id="pad" style="height:100vh;background:#dde">web app</div>
<script>
const report = (name, value) => fetch('/report/' + name, { method: 'POST', body: JSON.stringify(value) });
const shown = new Map();
let armed = null;
const actions = {
  async notify(c) {
    const n = new Notification(c.title, { body: c.body });
    shown.set(c.title, n);
    n.onclick = () => report('pressed', { title: c.title, focused: document.hasFocus(), hidden: document.hidden });
    n.onshow = () => report('shown', { title: c.title });
  },
  async close(c) { shown.get(c.title).close(); },
  async permission() {
    const query = await navigator.permissions.query({ name: 'notifications' });
    report('permission', { permission: Notification.permission, query: query.state });
  },
  async frame(c) {
    const f = document.createElement('iframe');
    f.src = c.src;
    if (c.allow) f.allow = c.allow;
    document.body.append(f);
  },
  async media(c) {
    try {
      const stream = await navigator.mediaDevices[c.display ? 'getDisplayMedia' : 'getUserMedia'](c.constraints);
      report('media', { tracks: stream.getTracks().map((t) => t.kind).sort() });
      stream.getTracks().forEach((t) => t.stop());
    } catch (e) { report('media', { error: e.name }); }
  },
  async read() {
    try { report('clipboard', { text: await navigator.clipboard.readText() }); }
    catch (e) { report('clipboard', { error: e.name }); }
  },
  async write(c) {
    try { await navigator.clipboard.writeText(c.text); report('written', { ok: true }); }
    catch (e) { report('written', { error: e.name }); }
  },
  async fullscreen() { await pad.requestFullscreen(); },
  async reload() { location.reload(); },
  async exitFullscreen() { await document.exitFullscreen(); },
};
document.addEventListener('fullscreenchange', () =>
  report('fullscreen', { on: !!document.fullscreenElement, width: innerWidth, height: innerHeight }));
addEventListener('resize', () => report('size', { width: innerWidth, height: innerHeight, on: !!document.fullscreenElement }));
pad.addEventListener('click', () => { if (armed) { const c = armed; armed = null; actions[c.do](c); } });
async function poll() {
  try {
    const c = await (await fetch('/command', { method: 'POST' })).json();
    if (c && c.click) { armed = c; report('armed', { do: c.do }); } else if (c) actions[c.do](c);
  } catch {}
  setTimeout(poll, 100);
}
poll();
report('ready', { href: location.href });
</script>`;

// A frame that tries what the web app's page may: a notification, the
// camera, the clipboard. It reports to its own origin.
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><title>Frame</title><script>
const report = (value) => fetch('/report/frame', { method: 'POST', body: JSON.stringify({ origin: location.origin, ...value }) });
(async () => {
  const result = { permission: window.Notification ? Notification.permission : 'none' };
  // What became of the notification: the engine closes a refused one at once.
  try {
    const n = new Notification('del marco');
    for (const event of ['show', 'close', 'error']) n.addEventListener(event, () => report({ notification: event }));
  } catch (e) { report({ notification: e.name }); }
  try { await navigator.mediaDevices.getUserMedia({ video: true }); result.camera = 'granted'; } catch (e) { result.camera = e.name; }
  report(result);
})();
</script>`;

// The stand-in notification service: its calls, in order, and presses.
function startNotificationService(address) {
  const child = spawn('/usr/bin/python3', [join(here, 'lib/notification_server.py'), address],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const calls = [];
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    const lines = rest.split('\n');
    rest = lines.pop();
    for (const line of lines) if (line) calls.push(JSON.parse(line));
  });
  return {
    calls,
    press(id) { child.stdin.write(`press ${id}\n`); },
    stop() {
      return new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      });
    },
  };
}

const stderrText = () => app.lines.stderr.join('\n');
const notifies = () => notices.calls.filter((c) => c.call === 'Notify');

async function reportAfter(name, count, what) {
  await until(() => web.reports(name).length > count, what, 20000)
    .catch(() => assert.fail(`${what}: no report "${name}"\n${stderrText()}`));
  return web.reports(name)[count];
}

// Clicks the middle of the content view once the page has armed the command
// it was given last: the click runs it.
async function clickPage() {
  await until(() => web.reports('armed').length > clicks, 'the page armed for a click', 20000);
  clicks += 1;
  const g = await geometry(display, windowId);
  await run('xdotool', ['windowactivate', '--sync', windowId, 'mousemove', String(g.x + g.width / 2),
    String(g.y + g.height / 2), 'click', '1'], { env: display.env });
}

async function dialog(title) {
  return findWindow(display, { title, timeoutMs: 20000 });
}

async function answer(title, allow) {
  const id = await dialog(title);
  await run('xdotool', ['windowactivate', '--sync', id], { env: display.env });
  // The refusal is the default button; Tab moves to the other one.
  await run('xdotool', ['key', '--clearmodifiers', ...(allow ? ['Tab', 'space'] : ['Return'])], { env: display.env });
  await until(async () => !(await run('xdotool', ['search', '--name', `^${title}$`], { env: display.env })).stdout.trim(),
    `the dialog "${title}" gone`);
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  notices = startNotificationService(bus.address);
  await until(() => notices.calls.some((c) => c.ready), 'the notification service on the bus');
  web = await startWebApp({ port: testPort });
  web.route('/', (req, res) => web.html(req, res, WEB_APP_PAGE));
  web.route('/command', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(commands.shift() ?? null));
  });
  web.route('/frame', (req, res) => web.html(req, res, FRAME_PAGE));
  home = freshHome();
  app = launchApp(executable('tovra-e2e'), {
    display, bus, home,
    env: { GTK_MODULES: executable('shell/gtk/libtovra-mock-capture.so') },
    timeline: true,
  });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra', timeoutMs: 30000 });
  await web.waitForReport('ready', 30000);
});

after(() => release(app, notices, home, web, bus, display));

test("the web app's page shows notifications without asking, as the application's", () =>
  onDisplay(display, 'notifications', async () => {
    commands.push({ do: 'permission' });
    assert.deepEqual(await reportAfter('permission', 0, 'the permission'), { permission: 'granted', query: 'granted' });
    commands.push({ do: 'notify', title: 'Hola', body: 'Tienes un mensaje' }, { do: 'notify', title: 'Adiós', body: 'otro' });
    await until(() => notifies().length >= 2, 'two notifications on the bus', 20000);
    const [first] = notifies();
    assert.equal(first.summary, 'Hola');
    assert.equal(first.body, 'Tienes un mensaje');
    assert.equal(first.app_name, 'Tovra');
    assert.match(first.hints['desktop-entry'], /com\.tovra\.desktop/);
    assert.ok(first.actions.includes('default'), 'a press does something');
    const told = app.lines.stderr.filter((l) => l === '[desktop] the web app shows notifications without asking');
    assert.equal(told.length, 1, stderrText());
  }));

test('frames get no notifications and no camera, of the web app\'s origin or another', () =>
  onDisplay(display, 'frames', async () => {
    const before = notifies().length;
    commands.push({ do: 'frame', src: '/frame' }, { do: 'frame', src: `${OTHER}/frame`, allow: 'camera' });
    const fromFrames = () => web.reports('frame');
    await until(() => [web.origin, OTHER].every((origin) => fromFrames().some((r) => r.origin === origin && r.camera) &&
      fromFrames().some((r) => r.origin === origin && r.notification)), 'both frames reporting', 20000);
    const byOrigin = Object.fromEntries(fromFrames().filter((r) => r.camera).map((r) => [r.origin, r]));
    assert.equal(byOrigin[web.origin].camera, 'NotAllowedError');
    assert.equal(byOrigin[OTHER].camera, 'NotAllowedError');
    assert.equal(byOrigin[OTHER].permission, 'default');
    const outcome = (origin) => fromFrames().find((r) => r.origin === origin && r.notification).notification;
    // The program closes the one of the web app's origin as the engine shows
    // it; the engine refuses the other origin's itself (never granted).
    assert.equal(outcome(web.origin), 'close');
    assert.equal(outcome(OTHER), 'error');
    // The page's own notification, made after the frames' were refused, is
    // the only one on the bus since: nothing of the frames went before it.
    commands.push({ do: 'notify', title: 'Marca', body: 'después de los marcos' });
    await until(() => notifies().some((n) => n.summary === 'Marca'), "the page's notification after the frames", 20000);
    assert.deepEqual(notifies().slice(before).map((n) => n.summary), ['Marca']);
    assert.match(stderrText(), /refused notifications to a document the engine does not name: not the web app's top-level page/);
    assert.match(stderrText(), /refused the camera to a document the engine does not name/);
    assert.equal((await run('xdotool', ['search', '--name', '^Tovra quiere'], { env: display.env })).stdout.trim(), '',
      'no dialog for a frame');
  }));

test("a press brings the window back, focuses the content view and reaches the page's click handler", () =>
  onDisplay(display, 'notification-press', async () => {
    const hola = notifies().find((n) => n.summary === 'Hola');
    await run('xdotool', ['windowminimize', '--sync', windowId], { env: display.env });
    await until(async () => (await wmState(display, windowId)).includes('_NET_WM_STATE_HIDDEN'), 'the window minimized');
    notices.press(hola.id);
    const pressed = await reportAfter('pressed', 0, 'the page\'s click handler');
    assert.deepEqual(pressed, { title: 'Hola', focused: true, hidden: false });
    assert.ok(!(await wmState(display, windowId)).includes('_NET_WM_STATE_HIDDEN'));
    const { stdout } = await run('xdotool', ['getactivewindow'], { env: display.env });
    assert.equal(Number(stdout.trim()), Number(windowId));
  }));

// The engine keeps a document's answer for that document's later requests
// of the same devices: each case asks from a fresh document.
async function freshDocument() {
  const count = web.reports('ready').length;
  commands.push({ do: 'reload' });
  await reportAfter('ready', count, 'the page loaded again');
}

test('camera and microphone: the user answers a native dialog for each document', () =>
  onDisplay(display, 'devices', async () => {
    await freshDocument();
    commands.push({ do: 'media', constraints: { video: true } });
    await answer('Tovra quiere usar tu cámara', false);
    assert.deepEqual(await reportAfter('media', 0, 'the refused camera'), { error: 'NotAllowedError' });

    await freshDocument();
    commands.push({ do: 'media', constraints: { video: true, audio: true } });
    await answer('Tovra quiere usar tu cámara y tu micrófono', true);
    assert.deepEqual(await reportAfter('media', 1, 'camera and microphone'), { tracks: ['audio', 'video'] });
  }));

test('sharing the screen asks too, after a click', () =>
  onDisplay(display, 'screen', async () => {
    await freshDocument();
    commands.push({ do: 'media', display: true, constraints: { video: true }, click: true });
    await clickPage();
    await answer('Tovra quiere compartir tu pantalla', true);
    assert.deepEqual(await reportAfter('media', 2, 'the screen'), { tracks: ['video'] });
  }));

test("the clipboard: written after a click, read by the web app's page", () =>
  onDisplay(display, 'clipboard', async () => {
    commands.push({ do: 'write', text: 'sin clic' });
    assert.deepEqual(await reportAfter('written', 0, 'a write without a click'), { error: 'NotAllowedError' });
    // Another program's text on the clipboard, read after a click.
    const owner = spawn('xclip', ['-selection', 'clipboard', '-quiet', '-t', 'text/plain;charset=utf-8'], { env: display.env, stdio: ['pipe', 'ignore', 'ignore'] });
    owner.stdin.end('copiado en otro programa');
    await until(async () => (await run('xclip', ['-selection', 'clipboard', '-o', '-t', 'text/plain;charset=utf-8'], { env: display.env })).stdout ===
      'copiado en otro programa', 'the other program owning the clipboard');
    commands.push({ do: 'read', click: true });
    await clickPage();
    assert.deepEqual(await reportAfter('clipboard', 0, 'the read'), { text: 'copiado en otro programa' });
    owner.kill('SIGTERM');
    commands.push({ do: 'write', text: 'con clic', click: true });
    await clickPage();
    assert.deepEqual(await reportAfter('written', 1, 'a write after a click'), { ok: true });
    const pasted = await run('xclip', ['-selection', 'clipboard', '-o'], { env: display.env });
    assert.equal(pasted.stdout, 'con clic');
  }));

async function fullScreenRoundTrip(name) {
  const earlier = { geometry: await geometry(display, windowId), state: await wmState(display, windowId) };
  const count = web.reports('fullscreen').length;
  commands.push({ do: 'fullscreen', click: true });
  await clickPage();
  assert.equal((await reportAfter('fullscreen', count, `${name}: full screen`)).on, true);
  await until(async () => (await wmState(display, windowId)).includes('_NET_WM_STATE_FULLSCREEN'), 'the window full screen');
  // The content view covers the whole screen: the title bar is gone.
  await until(() => web.reports('size').some((s) => s.on && s.width === 1280 && s.height === 800),
    'the page over the whole screen');
  await key(display, windowId, 'Escape');
  assert.equal((await reportAfter('fullscreen', count + 1, `${name}: back`)).on, false);
  await until(async () => {
    const now = await geometry(display, windowId);
    return JSON.stringify(now) === JSON.stringify(earlier.geometry) &&
      JSON.stringify(await wmState(display, windowId)) === JSON.stringify(earlier.state);
  }, `${name}: the window as it was`).catch(async () => assert.fail(`${name}: ${JSON.stringify(earlier)} became ${
    JSON.stringify({ geometry: await geometry(display, windowId), state: await wmState(display, windowId) })}`));
  await until(() => web.reports('size').at(-1).height === earlier.geometry.height - 32, 'the title bar back');
}

test('full screen covers the screen and Escape returns the window exactly as it was', () =>
  onDisplay(display, 'full-screen', async () => {
    // The window opens maximized: 1440 x 900 does not fit this screen.
    assert.ok((await wmState(display, windowId)).includes('_NET_WM_STATE_MAXIMIZED_VERT'));
    await fullScreenRoundTrip('a maximized window');
    // The title bar's maximize button restores it; then a size and place of the user's.
    await app.titleBarLoaded();
    const g = await geometry(display, windowId);
    await run('xdotool', ['mousemove', String(g.x + g.width - 46 - 23), String(g.y + 16)], { env: display.env });
    await delay(150);
    await run('xdotool', ['mousedown', '1'], { env: display.env });
    await delay(100);
    await run('xdotool', ['mouseup', '1'], { env: display.env });
    await until(async () => !(await wmState(display, windowId)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), 'restored');
    await run('xdotool', ['windowsize', '--sync', windowId, '1000', '650'], { env: display.env });
    await run('xdotool', ['windowmove', '--sync', windowId, '90', '70'], { env: display.env });
    await until(async () => {
      const now = await geometry(display, windowId);
      return now.width === 1000 && now.height === 650 && now.x === 90 && now.y === 70;
    }, 'the window at 1000 x 650 at (90, 70)');
    await fullScreenRoundTrip('a normal window');
  }));

test('closing the window withdraws the notifications still shown', () =>
  onDisplay(display, 'withdraw', async () => {
    commands.push({ do: 'notify', title: 'Tercera', body: 'cerrada por la página' });
    await until(() => notifies().some((n) => n.summary === 'Tercera'), 'the third notification');
    commands.push({ do: 'close', title: 'Tercera' });
    const tercera = notifies().find((n) => n.summary === 'Tercera');
    await until(() => notices.calls.some((c) => c.call === 'CloseNotification' && c.id === tercera.id), 'closed by the page');
    await key(display, windowId, 'alt+F4');
    assert.deepEqual(await Promise.race([app.exited, delay(20000).then(() => 'still running')]), { code: 0, signal: null });
    const adios = notifies().find((n) => n.summary === 'Adiós');
    const hola = notifies().find((n) => n.summary === 'Hola');
    const closed = notices.calls.filter((c) => c.call === 'CloseNotification').map((c) => c.id);
    assert.ok(closed.includes(adios.id), `the one still shown is withdrawn: ${JSON.stringify(notices.calls)}`);
    assert.ok(!closed.includes(hola.id), 'the pressed one was gone already');
  }));
