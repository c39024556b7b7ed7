// The real program when the engine's web process behind one of its views
// ends (killed here, as an out-of-memory killer or a crash would end it):
// the content view comes back on the connection page with the page it
// showed as its return target, and that page once the web app answers;
// three ends within a minute leave the connection page waiting for a press
// of its retry button; the title bar loads its page again and its buttons
// work.
//
// The content view's address is read from the engine's remote inspector,
// which also presses the connection page's button; its web process is told from the title bar's by stopping one for a moment
// and seeing whether the web app page's heartbeat stops with it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, until, wmState } from './lib/x11.mjs';
import { evaluateIn, inspectorTargets } from './lib/inspector.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { webProcesses } from './lib/web_processes.mjs';
import { freePort } from './lib/ports.mjs';

const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const TITLE_BAR_PAGE = 'tovra-app://tovra.localhost/titlebar.html';
const PAGE_PATH = '/notas/7';
const PAGE = `${testUrl}${PAGE_PATH}?x=1&y=a%20b#parte`;
const NORMAL = { x: 100, y: 60, width: 1000, height: 640 };

let display, bus, web;
let pingUp = true;

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.pingWhen(() => pingUp);
  // The web app's start sends the user on to the page they work on.
  web.route('/', (req, res) => web.html(req, res, `<!doctype html><title>Web app</title>
<script>location.replace(${JSON.stringify(PAGE)});</script>`));
  web.route(PAGE_PATH, (req, res) => web.html(req, res, `<!doctype html><title>Notas</title><h1>Notas</h1><script>
fetch('/report/page', { method: 'POST', body: JSON.stringify({ href: location.href }) });
setInterval(() => fetch('/beat', { method: 'POST' }), 100);
</script>`));
  web.route('/beat', (req, res) => { res.writeHead(204); res.end(); });
});
after(() => release(web, bus, display));

const loads = () => web.reports('page').length;
const beats = () => web.log.filter((r) => r.path === '/beat').length;
const requestsSince = (index, path) => web.log.slice(index).filter((r) => r.path === path);

// The program with a window at a normal size, once the page has loaded.
async function start(home) {
  mkdirSync(join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop'), { recursive: true });
  writeFileSync(join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop', '.window-state.json'), JSON.stringify({
    main: { ...NORMAL, prev_x: 0, prev_y: 0, maximized: false, visible: true, decorated: true, fullscreen: false } }));
  const before = loads();
  const inspectorPort = await freePort();
  const app = launchApp(executable('tovra-e2e'), {
    display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  });
  const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
  await until(() => loads() > before, 'the page to load', 30000);
  return { app, id, inspectorPort };
}

// The address the content view shows, from the inspector's list of views.
async function contentAddresses({ inspectorPort }) {
  return (await inspectorTargets(inspectorPort)).map((t) => t.address).filter((a) => a !== TITLE_BAR_PAGE);
}

async function contentShows(started, address) {
  let last = [];
  await until(async () => {
    last = await contentAddresses(started);
    return last.length === 1 && last[0] === address;
  }, address, 30000).catch(() => assert.fail(`the content view shows ${last.join(' and ') || 'nothing'}, not ${address}`));
}

// Which web process runs the content view: the one whose stop stops the
// page's heartbeat.
async function tellApart({ app }) {
  const pids = await until(() => { const p = webProcesses(app.pid); return p.length === 2 && p; }, 'two web processes', 30000);
  for (const pid of pids) {
    process.kill(pid, 'SIGSTOP');
    try {
      await delay(400);  // beats already on their way arrive
      const before = beats();
      await delay(800);
      if (beats() === before) return { content: pid, titleBar: pids.find((p) => p !== pid) };
    } finally {
      process.kill(pid, 'SIGCONT');
    }
  }
  throw new Error('the page beats on whichever web process stops');
}

// The content view's new web process, once the one that ended is replaced.
const replacement = ({ app }, ended, titleBar) => until(() => {
  const others = webProcesses(app.pid).filter((p) => p !== titleBar);
  return others.length === 1 && others[0] !== ended && others[0];
}, 'a new web process for the content view', 30000);

// Presses the connection page's retry button through the page, once its
// script has set the page up and the button takes a press.
async function pressRetry({ inspectorPort }, address) {
  const press = `(() => {
    const retry = document.getElementById('retry');
    const ready = document.getElementById('pips').children.length > 0 && !retry.disabled;
    if (ready) retry.click();
    return ready;
  })()`;
  await until(() => evaluateIn(inspectorPort, address, press).catch(() => false), 'a press of the retry button', 30000);
}

async function session(name, body) {
  const home = freshHome();
  let started;
  try {
    await onDisplay(display, name, async () => {
      pingUp = true;
      started = await start(home);
      try {
        await body(started);
      } catch (error) {
        error.message += `\n(the program ${started.app.running() ? 'runs' : 'has ended'}; its errors:\n${started.app.lines.stderr.join('\n')})`;
        throw error;
      }
    });
  } finally {
    await started?.app.stop();
    home.remove();
  }
}

const volver = (fields) => `${CONNECTION_PAGE}?${new URLSearchParams(fields)}`;
const endedLine = (view) => new RegExp(`^\\[desktop\\] the web process of the view ${view} ended \\(crashed\\)`);

test('the content view comes back on the connection page, and on its page once the web app answers', () =>
  session('content-process', async (started) => {
    const { content } = await tellApart(started);
    pingUp = false;
    const before = loads();
    const index = web.log.length;
    process.kill(content, 'SIGKILL');

    await contentShows(started, volver({ volver: PAGE }));
    await started.app.waitForLine(endedLine('main'), { stream: 'stderr' });
    // The connection page asks the web app, hears it is down and waits.
    await until(() => requestsSince(index, '/api/desktop/ping').length > 0, 'a ping', 30000);
    assert.equal(requestsSince(index, PAGE_PATH).length, 0);

    pingUp = true;
    await pressRetry(started, volver({ volver: PAGE }));
    await until(() => loads() > before, 'the page to load again', 30000);
    assert.equal(web.reports('page').at(-1).href, PAGE);
    await contentShows(started, PAGE);
  }));

test('three ends within a minute leave the connection page waiting for a press of its button', () =>
  session('content-process-thrice', async (started) => {
    let { content, titleBar } = await tellApart(started);
    for (let end = 1; end <= 2; end++) {
      const before = loads();
      process.kill(content, 'SIGKILL');
      await until(() => loads() > before, `the page back on its own after end ${end}`, 30000);
      content = await replacement(started, content, titleBar);
    }
    const before = loads();
    process.kill(content, 'SIGKILL');
    await contentShows(started, volver({ volver: PAGE, esperar: '1' }));
    await started.app.waitForLine(/ended \(crashed\), 3 times within a minute: the connection page waits for a retry$/,
      { stream: 'stderr' });
    // Nothing moves on its own: no ping, no page. The mark is taken once the
    // connection page shows, and the ended page's heartbeats are not counted:
    // one sent just before the kill may still reach the stand-in after it.
    const index = web.log.length;
    await delay(5000);
    assert.deepEqual(web.log.slice(index).map((r) => r.path).filter((path) => path !== '/beat'), []);

    await pressRetry(started, volver({ volver: PAGE, esperar: '1' }));
    await until(() => loads() > before, 'the page after the press', 30000);
    assert.equal(requestsSince(index, '/api/desktop/ping').length, 1);
    await contentShows(started, PAGE);
  }));

test('the title bar loads its page again and its buttons work', () =>
  session('title-bar-process', async (started) => {
    const { content, titleBar } = await tellApart(started);
    const before = loads();
    process.kill(titleBar, 'SIGKILL');
    await started.app.waitForLine(endedLine('titlebar'), { stream: 'stderr' });
    await replacement(started, titleBar, content);

    // The maximize button, pressed until the page under it answers (a press
    // before that goes nowhere).
    const g = await geometry(display, started.id);
    const x = g.x + g.width - 46 - 23, y = g.y + 16;
    const pointer = (...args) => run('xdotool', args, { env: display.env });
    const maximized = async () => (await wmState(display, started.id)).includes('_NET_WM_STATE_MAXIMIZED_VERT');
    await until(async () => {
      await pointer('mousemove', String(x), String(y));
      await delay(150);
      await pointer('mousedown', '1');
      await delay(100);
      await pointer('mouseup', '1');
      return until(maximized, 'maximized', 3000).catch(() => false);
    }, 'the maximize button to work', 30000);

    // The content view went on as it was.
    assert.equal(loads(), before);
    assert.ok(webProcesses(started.app.pid).includes(content));
  }));
