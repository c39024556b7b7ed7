// Credential dialogs in the real program: a frame of another loopback site
// inside the web app's page answers 401 and the challenge is declined (no
// dialog over the window, the frame shows the server's answer), while the
// web app's own 401 still gets WebKit's credential dialog, whose answer
// reaches the server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { freePort } from './lib/ports.mjs';

let display, bus, web, foreign, home, app, windowId;
const commands = [];

// The web app's page adds the frames the stand-in asks for and reports each
// frame's load.
const WEB_APP_PAGE = `<!doctype html><meta charset="utf-8"><title>Web app</title><h1>Web app</h1>
<script>
async function poll() {
  try {
    const c = await (await fetch('/command', { method: 'POST' })).json();
    if (c) {
      const f = document.createElement('iframe');
      f.addEventListener('load', () => fetch('/report/' + c.name, { method: 'POST', body: '{}' }));
      f.src = c.src;
      document.body.append(f);
    }
  } catch {}
  setTimeout(poll, 150);
}
poll();
</script>`;

// 401 with a realm of the server's choosing, until Basic credentials come.
function protectedPage(server) {
  return (req, res) => {
    if (req.headers.authorization) return server.html(req, res, '<p>dentro</p>');
    res.writeHead(401, {
      'WWW-Authenticate': 'Basic realm="Introduzca su contraseña del banco"',
      'Content-Type': 'text/html; charset=utf-8',
      'Cache-Control': 'no-store',
    });
    res.end('<p>sin acceso</p>');
  };
}

async function visibleWindows() {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)], { env: display.env });
  return stdout.split('\n').filter(Boolean);
}

const declined = () => app.lines.stderr.filter((l) => l.startsWith('[desktop] declined a credential request of '));

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  foreign = await startWebApp({ port: await freePort() });
  foreign.route('/auth', protectedPage(foreign));
  web = await startWebApp({ port: testPort });
  web.route('/', (req, res) => web.html(req, res, WEB_APP_PAGE));
  web.route('/command', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(commands.shift() ?? null));
  });
  web.route('/auth', protectedPage(web));
  home = freshHome();
  app = launchApp(executable('tovra-e2e'), { display, bus, home });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
  await web.waitForRequest('/command', 30000);
});

after(() => release(app, home, web, foreign, bus, display));

test("another site's 401 in a frame is declined: no dialog, the frame shows the answer", () =>
  onDisplay(display, 'foreign-401', async () => {
    commands.push({ name: 'foreign', src: `${foreign.origin}/auth` });
    await foreign.waitForRequest('/auth');
    // WebKit's dialog would hold the frame's load until someone answers it.
    await web.waitForReport('foreign', 20000);
    assert.deepEqual(declined(), [`[desktop] declined a credential request of ${foreign.origin}`]);
    assert.deepEqual(await visibleWindows(), [windowId], 'no second window');
    assert.ok(!foreign.log.some((r) => r.headers.authorization), 'no credentials went to the other site');
  }));

test("the web app's own 401 still gets WebKit's credential dialog", () =>
  onDisplay(display, 'own-401', async () => {
    commands.push({ name: 'own', src: '/auth' });
    await web.waitForRequest('/auth');
    await delay(1000);
    assert.deepEqual(web.reports('own'), [], 'the frame waits for the dialog');
    // The dialog takes the keyboard: user name, Tab, password, Return.
    await run('xdotool', ['windowactivate', '--sync', windowId], { env: display.env });
    await run('xdotool', ['type', '--delay', '60', 'ana'], { env: display.env });
    await run('xdotool', ['key', 'Tab'], { env: display.env });
    await run('xdotool', ['type', '--delay', '60', 'secreto'], { env: display.env });
    await run('xdotool', ['key', 'Return'], { env: display.env });
    const answered = await until(() => web.log.find((r) => r.path === '/auth' && r.headers.authorization),
      'the credentials from the dialog', 20000);
    assert.equal(answered.headers.authorization, `Basic ${Buffer.from('ana:secreto').toString('base64')}`);
    await web.waitForReport('own', 20000);
    assert.equal(declined().length, 1, 'only the other site\'s challenge was declined');
  }));
