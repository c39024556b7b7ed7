// The real program while nobody can see its window: the connection page's
// motions pause when the window is minimized or wholly covered by another
// window and go on when it is seen again, while its timers keep their time;
// the web app's pages are never paused and keep their timers on time too.
//
// A recorder in each page notes, every 250 ms of the page's own timer, the
// page's clock, the current time of one of its CSS motions and whether the
// engine calls the page hidden; the engine's remote inspector reads it out.
// Each step waits for the engine to say the page is hidden or visible, then
// for the recorder's next ticks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, until } from './lib/x11.mjs';
import { evaluateIn, inspectorTargets } from './lib/inspector.mjs';
import { executable, onDisplay, testUrl, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { freePort } from './lib/ports.mjs';

const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const WEB_APP_PAGE = `${testUrl}/`;

// [page clock (ms), current time of the page's motion, visibility, focus]
// every 250 ms, from the moment it is installed.
const RECORDER = (motion) => `(() => {
  if (window.__ticks) return true;
  window.__ticks = [];
  setInterval(() => {
    const motion = document.querySelector(${JSON.stringify(motion)})?.getAnimations()[0];
    window.__ticks.push([performance.now(), motion ? motion.currentTime : null, document.visibilityState, document.hasFocus()]);
  }, 250);
  return true;
})()`;

const WEB_APP = `<!doctype html><meta charset="utf-8"><title>Web app</title>
<style>@keyframes turn { to { transform: rotate(1turn) } } #spinner { width: 20px; height: 20px; background: teal; animation: turn 2s linear infinite }</style>
<div id="spinner"></div><script>${RECORDER('#spinner')}</script>`;

let display, bus, web, home, app, windowId, inspectorPort, cover;
let pingUp = false;

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.pingWhen(() => pingUp);
  web.route('/', (req, res) => web.html(req, res, WEB_APP));
  home = freshHome();
  inspectorPort = await freePort();
  app = launchApp(executable('tovra-e2e'), {
    display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
});
after(async () => {
  cover?.kill();
  await release(app, home, web, bus, display);
});

const xdotool = (...args) => run('xdotool', args, { env: display.env });

const contentShows = (address) => until(async () => {
  const views = (await inspectorTargets(inspectorPort).catch(() => [])).map((t) => t.address);
  return views.includes(address);
}, `the content view to show ${address}`, 30000);

const evaluate = (address, expression) => until(() => evaluateIn(inspectorPort, address, expression).catch(() => false),
  `an answer from ${address}`, 30000);

async function ticks(address) {
  return JSON.parse(await evaluate(address, 'JSON.stringify(window.__ticks)'));
}

// The ticks from the first one in `visibility` on, once `count` of them
// have come after it.
async function ticksOnceThe(address, visibility, count = 8) {
  let last = [];
  await until(async () => {
    const all = await ticks(address);
    // The latest change to `visibility` (or the recorder's start).
    let from = all.length - 1;
    while (from > 0 && all[from - 1][2] === visibility) from -= 1;
    last = all[from]?.[2] === visibility ? all.slice(from) : [];
    return last.length >= count + 1;
  }, `${count} ticks of ${address} while ${visibility}`, 60000);
  return last;
}

// Ticks on time: a page whose timers the engine holds back runs a 250 ms
// timer once a second.
function assertOnTime(list, what) {
  const gaps = list.slice(1).map((t, i) => t[0] - list[i][0]).sort((a, b) => a - b);
  const median = gaps[gaps.length >> 1];
  assert.ok(median < 600, `${what}: the 250 ms timer ran every ${median.toFixed(0)} ms (gaps ${gaps.map(Math.round)})`);
}

// The motion's time stands still over the ticks (the first one after the
// change left out: the engine holds it at the next frame it skips).
function assertPaused(list, what) {
  const times = list.slice(1).map((t) => t[1]);
  assert.ok(times[0] !== null, `${what}: the page has no motion running`);
  assert.ok(times.every((time) => time === times[0]), `${what}: the motion moved on while paused: ${times}`);
}

function assertMoving(list, what) {
  const times = list.map((t) => t[1]);
  assert.ok(times.at(-1) > times[0], `${what}: the motion stood still: ${times}`);
}

function coverWindow() {
  // A window of another program over the whole screen, activated.
  cover = spawn('xmessage', ['-geometry', `${display.width}x${display.height}+0+0`, 'cover'],
    { env: display.env, stdio: 'ignore' });
}

async function uncover() {
  const gone = new Promise((resolve) => cover.once('exit', resolve));
  cover.kill();
  await gone;
  cover = null;
  await xdotool('windowactivate', '--sync', windowId);
}

test('the connection page pauses while minimized or covered, and its timers keep their time', async () => {
  await onDisplay(display, 'unseen connection page', async () => {
    await contentShows(CONNECTION_PAGE);
    // The offline card, with its antenna's waves moving.
    await until(() => evaluate(CONNECTION_PAGE, `!document.getElementById('offline').hidden`), 'the offline card', 30000);
    await evaluate(CONNECTION_PAGE, RECORDER('.antenna .wave-1'));

    const shown = await ticksOnceThe(CONNECTION_PAGE, 'visible');
    assertMoving(shown, 'shown');
    assertOnTime(shown, 'shown');

    await xdotool('windowminimize', '--sync', windowId);
    const minimized = await ticksOnceThe(CONNECTION_PAGE, 'hidden');
    assertPaused(minimized, 'minimized');
    assertOnTime(minimized, 'minimized');

    await xdotool('windowactivate', '--sync', windowId);
    assertMoving(await ticksOnceThe(CONNECTION_PAGE, 'visible', 4), 'restored');

    coverWindow();
    const covered = await ticksOnceThe(CONNECTION_PAGE, 'hidden');
    assertPaused(covered, 'covered');
    assertOnTime(covered, 'covered');
    // The page's own countdown went on meanwhile.
    assert.match(await evaluate(CONNECTION_PAGE, `document.getElementById('auto-label').textContent`),
      /^Reintento 1 de 5 en 0:[0-5]\d$/);

    await uncover();
    const uncovered = await ticksOnceThe(CONNECTION_PAGE, 'visible', 4);
    assertMoving(uncovered, 'uncovered');
    // The keyboard focus is back in the page.
    await until(async () => (await ticks(CONNECTION_PAGE)).at(-1)[3], 'the page to have the focus again', 10000);
  });
});

test('the web app is never paused: shown while covered, its timers on time while minimized', async () => {
  await onDisplay(display, 'unseen web app', async () => {
    await xdotool('windowactivate', '--sync', windowId);
    await ticksOnceThe(CONNECTION_PAGE, 'visible', 2);
    // Covered while waiting, then the web app answers: its page starts
    // under the other window.
    coverWindow();
    await ticksOnceThe(CONNECTION_PAGE, 'hidden', 2);
    pingUp = true;
    await evaluate(CONNECTION_PAGE, `(document.getElementById('retry').click(), true)`);
    await contentShows(WEB_APP_PAGE);
    const covered = await ticksOnceThe(WEB_APP_PAGE, 'visible');
    assert.ok(covered.every((t) => t[2] === 'visible'), 'the web app page was hidden while covered');
    assertMoving(covered, 'the web app, covered');
    await uncover();

    // Minimized, the engine hides the page (and holds its CSS motions) as
    // it always has; its timers keep their time.
    await xdotool('windowminimize', '--sync', windowId);
    assertOnTime(await ticksOnceThe(WEB_APP_PAGE, 'hidden'), 'the web app, minimized');
    await xdotool('windowactivate', '--sync', windowId);
  });
});
