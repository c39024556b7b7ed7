// The title bar of the real program on a 1280 × 800 screen under openbox: its
// buttons and drag region act on the window, the maximize button follows the
// window's state on screen, a page of the content view cannot call window
// commands, and the window reopens where it was closed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, grab, pixel, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { doublePress as doublePressAt, dragInOneRun, press as pressAt } from './lib/pointer.mjs';

const SCREEN = { width: 1280, height: 800 };
const NORMAL = { x: 100, y: 60, width: 1000, height: 640 };
const BUTTON = 46;
const BAR = 32;

let display, bus, web;

before(async () => {
  display = await startDisplay(SCREEN);
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  // The web app's first page tries a window command and reports how it
  // ended; its own element marked as a drag region reports its presses.
  web.route('/', (req, res) => web.html(req, res, `<!doctype html><title>Web app</title>
<style>html, body { margin: 0; height: 100%; background: #fff; } div { height: 200px; }</style>
<div data-drag-region></div>
<script>
const ipc = window.__TOVRA_IPC__;
(ipc ? ipc.invoke('minimize').then((value) => ({ resolved: value ?? null }), (error) => ({ rejected: String(error && error.message) }))
  : Promise.resolve({ bridge: typeof ipc }))
  .then((outcome) => fetch('/report/minimize', { method: 'POST', body: JSON.stringify(outcome) }));
document.querySelector('div').addEventListener('mousedown', (event) =>
  fetch('/report/press', { method: 'POST', body: JSON.stringify({ button: event.button, prevented: event.defaultPrevented }) }));
</script>`));
});

after(() => release(web, bus, display));

// ---- the window-state file ----

function record(fields) {
  return { width: 0, height: 0, x: 0, y: 0, prev_x: 0, prev_y: 0, maximized: false, visible: true,
    decorated: true, fullscreen: false, ...fields };
}

// The layout the program writes: two spaces per level, no final line break.
function stateText(records) {
  return JSON.stringify(records, null, 2);
}

function stateFile(home) {
  return join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop', '.window-state.json');
}

function writeState(home, records) {
  mkdirSync(join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop'), { recursive: true });
  writeFileSync(stateFile(home), stateText(records));
}

// ---- pixels ----

// The icons drawn in the maximize button, as the pixels a 1-pixel stroke at
// half-pixel coordinates covers in the icon's 10 × 10 box ("#" drawn).
const ICONS = {
  maximize: [
    '##########',
    '#........#',
    '#........#',
    '#........#',
    '#........#',
    '#........#',
    '#........#',
    '#........#',
    '#........#',
    '##########',
  ],
  restore: [
    '..########',
    '..#......#',
    '########.#',
    '#......#.#',
    '#......#.#',
    '#......#.#',
    '#......#.#',
    '#......###',
    '#......#..',
    '########..',
  ],
};

// What the maximize button of the window at `g` shows: the light pixels
// (the icon's stroke against the dark strip) inside their bounding box.
async function maximizeButtonIcon(g) {
  const rect = { x: g.x + g.width - 2 * BUTTON, y: g.y, width: BUTTON, height: BAR - 1 };
  const bytes = await grab(display, rect);
  const lit = (col, row) => bytes[(row * rect.width + col) * 3 + 1] > 120;
  let top = Infinity, left = Infinity, bottom = -1, right = -1;
  for (let row = 0; row < rect.height; row++) {
    for (let col = 0; col < rect.width; col++) {
      if (!lit(col, row)) continue;
      top = Math.min(top, row); bottom = Math.max(bottom, row);
      left = Math.min(left, col); right = Math.max(right, col);
    }
  }
  if (bottom < 0) return [];
  const rows = [];
  for (let row = top; row <= bottom; row++) {
    let line = '';
    for (let col = left; col <= right; col++) line += lit(col, row) ? '#' : '.';
    rows.push(line);
  }
  return rows;
}

async function expectIcon(g, name) {
  let seen;
  try {
    await until(async () => {
      seen = await maximizeButtonIcon(g);
      return seen.join('\n') === ICONS[name].join('\n');
    }, `the ${name} icon`, 20000);
  } catch {
    assert.fail(`the maximize button shows no ${name} icon; it shows:\n${seen.join('\n')}`);
  }
}

// ---- the pointer ----

const pointer = (...args) => run('xdotool', args, { env: display.env });

const press = (x, y) => pressAt(display, x, y);
const doublePress = (x, y) => doublePressAt(display, x, y);

// Holds the primary button at (x, y), moves by (dx, dy) in steps, releases.
async function drag(x, y, dx, dy) {
  await pointer('mousemove', String(x), String(y));
  await delay(150);
  await pointer('mousedown', '1');
  await delay(300);
  for (let step = 1; step <= 10; step++) {
    await pointer('mousemove', String(x + Math.round((dx * step) / 10)), String(y + Math.round((dy * step) / 10)));
    await delay(30);
  }
  await delay(200);
  await pointer('mouseup', '1');
  // Away from the bar, so that no hover colours the buttons.
  await delay(100);
  await pointer('mousemove', '5', String(SCREEN.height - 5));
}

// Centres of the three buttons of the window at `g`.
function buttons(g) {
  const right = g.x + g.width;
  const y = g.y + BAR / 2;
  return {
    minimize: { x: right - 3 * BUTTON + BUTTON / 2, y },
    maximize: { x: right - 2 * BUTTON + BUTTON / 2, y },
    close: { x: right - BUTTON / 2, y },
  };
}

const isMaximized = (state) => state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ');

async function expectMaximized(id, maximized) {
  await until(async () => isMaximized(await wmState(display, id)) === maximized,
    maximized ? 'the window to maximize' : 'the window to leave the maximized state');
}

async function settledGeometry(id, expected, what) {
  let last;
  try {
    return await until(async () => {
      last = await geometry(display, id);
      return expected(last) && last;
    }, what);
  } catch {
    assert.fail(`${what}: the window is at ${JSON.stringify(last)}`);
  }
}

// Launches the program in `home` and waits for its window and a drawn title bar.
async function launch(home) {
  const app = launchApp(executable('tovra-e2e'), { display, bus, home });
  const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
  return { app, id };
}

async function closeWithButton(app, id) {
  const g = await geometry(display, id);
  const { close } = buttons(g);
  await press(close.x, close.y);
  const result = await Promise.race([app.exited, delay(15000).then(() => 'still running')]);
  assert.deepEqual(result, { code: 0, signal: null }, 'the close button ends the process with status 0');
}

async function session(name, body, { state } = {}) {
  const home = freshHome();
  if (state) writeState(home, state);
  let app;
  try {
    await onDisplay(display, name, async () => {
      const launched = await launch(home);
      app = launched.app;
      await body({ ...launched, home });
    });
  } finally {
    await app?.stop();
    home.remove();
  }
}

test('the title bar drives the window, and the window reopens where it was closed', async (t) => {
  await session('titlebar', async ({ app, id, home }) => {
    await t.test('the window opens at its saved size and place', async () => {
      await settledGeometry(id, (g) => g.x === NORMAL.x && g.y === NORMAL.y && g.width === NORMAL.width &&
        g.height === NORMAL.height, 'the saved geometry');
      assert.equal(isMaximized(await wmState(display, id)), false);
      await expectIcon(NORMAL, 'maximize');
    });

    await t.test('a page of the content view cannot call a window command', async () => {
      const report = await web.waitForReport('minimize');
      assert.deepEqual(report, { bridge: 'undefined' }, 'the content view has no command bridge at all');
      await delay(500);
      const state = await wmState(display, id);
      assert.ok(!state.includes('_NET_WM_STATE_HIDDEN'), `state ${state}`);
      assert.deepEqual(await geometry(display, id), NORMAL);
    });

    await t.test('the maximize button maximizes and then restores, and shows which it will do', async () => {
      await press(buttons(NORMAL).maximize.x, buttons(NORMAL).maximize.y);
      await expectMaximized(id, true);
      const full = await settledGeometry(id, (g) => g.width === SCREEN.width && g.height === SCREEN.height, 'the whole screen');
      await expectIcon(full, 'restore');

      await press(buttons(full).maximize.x, buttons(full).maximize.y);
      await expectMaximized(id, false);
      await settledGeometry(id, (g) => JSON.stringify(g) === JSON.stringify(NORMAL), 'the normal geometry again');
      await expectIcon(NORMAL, 'maximize');
    });

    await t.test('a double press on the strip or on the wordmark toggles maximize', async () => {
      await doublePress(NORMAL.x + NORMAL.width / 2, NORMAL.y + BAR / 2);
      await expectMaximized(id, true);
      const full = await settledGeometry(id, (g) => g.width === SCREEN.width, 'the whole screen');
      await expectIcon(full, 'restore');

      // The wordmark starts 12 pixels in and takes no pointer events.
      await delay(600);  // no triple press with the pair before
      await doublePress(full.x + 24, full.y + BAR / 2);
      await expectMaximized(id, false);
      await settledGeometry(id, (g) => JSON.stringify(g) === JSON.stringify(NORMAL), 'the normal geometry again');
      await expectIcon(NORMAL, 'maximize');
    });

    await t.test('the web app\'s own drag-region marker moves nothing and keeps its presses', async () => {
      await drag(NORMAL.x + 300, NORMAL.y + BAR + 100, 120, 70);
      assert.deepEqual(await web.waitForReport('press'), { button: 0, prevented: false });
      await delay(300);
      assert.deepEqual(await geometry(display, id), NORMAL);
    });

    await t.test('the close button turns red when hovered and darker when pressed', async () => {
      const { close } = buttons(NORMAL);
      // A corner of the button, away from the cross.
      const corner = [NORMAL.x + NORMAL.width - 4, NORMAL.y + 4];
      await pointer('mousemove', String(close.x), String(close.y));
      await until(async () => (await pixel(display, ...corner)) === '196,43,28', 'the hover red #c42b1c', 10000)
        .catch(async () => assert.fail(`hovered close button: ${await pixel(display, ...corner)}`));
      assert.equal(await pixel(display, close.x, close.y), '255,255,255', 'a white cross');
      await pointer('mousedown', '1');
      try {
        await until(async () => (await pixel(display, ...corner)) === '176,39,26', 'the pressed red #b0271a', 10000)
          .catch(async () => assert.fail(`pressed close button: ${await pixel(display, ...corner)}`));
      } finally {
        // Released away from the button: no click.
        await pointer('mousemove', '5', String(SCREEN.height - 5));
        await pointer('mouseup', '1');
      }
      assert.ok(app.running());
    });

    await t.test('a press dragged off a button moves nothing and presses nothing', async () => {
      for (const name of ['minimize', 'maximize', 'close']) {
        const b = buttons(NORMAL)[name];
        await drag(b.x, b.y, -150, 120);
        await delay(300);
        assert.deepEqual(await geometry(display, id), NORMAL, `after a drag from the ${name} button`);
        const state = await wmState(display, id);
        assert.ok(!state.includes('_NET_WM_STATE_HIDDEN') && !isMaximized(state), `${name}: state ${state}`);
        assert.ok(app.running(), name);
      }
    });

    let moved;
    await t.test('dragging the wordmark moves the window with the pointer', async () => {
      await dragInOneRun(display, NORMAL.x + 24, NORMAL.y + BAR / 2, 120, 70);
      await pointer('mousemove', '5', String(SCREEN.height - 5));
      moved = await settledGeometry(id, (g) => g.x !== NORMAL.x, 'the window to move');
      await delay(300);
      moved = await geometry(display, id);
      assert.deepEqual(moved, { x: NORMAL.x + 120, y: NORMAL.y + 70, width: NORMAL.width, height: NORMAL.height });
    });

    await t.test('the minimize button minimizes', async () => {
      await press(buttons(moved).minimize.x, buttons(moved).minimize.y);
      await until(async () => (await wmState(display, id)).includes('_NET_WM_STATE_HIDDEN'), 'the window to minimize');
      await pointer('windowactivate', '--sync', id);
      await until(async () => !(await wmState(display, id)).includes('_NET_WM_STATE_HIDDEN'), 'the window to return');
      await settledGeometry(id, (g) => JSON.stringify(g) === JSON.stringify(moved), 'the window back where it was');
      await expectIcon(moved, 'maximize');
    });

    await t.test('the close button ends the process and saves where the window was', async () => {
      await closeWithButton(app, id);
      const saved = JSON.parse(readFileSync(stateFile(home), 'utf8'));
      assert.deepEqual(Object.keys(saved), ['main']);
      const { prev_x, prev_y, ...rest } = saved.main;
      assert.deepEqual(rest, { width: NORMAL.width, height: NORMAL.height, x: moved.x, y: moved.y,
        maximized: false, visible: true, decorated: true, fullscreen: false });
      assert.ok(Number.isInteger(prev_x) && Number.isInteger(prev_y), JSON.stringify(saved));
    });
  }, { state: { main: record({ ...NORMAL }) } });
});

test('closed maximized, the window is saved with its normal geometry and reopens maximized', async () => {
  const home = freshHome();
  writeState(home, { main: record({ ...NORMAL }) });
  try {
    await onDisplay(display, 'maximized-close', async () => {
      const first = await launch(home);
      try {
        await settledGeometry(first.id, (g) => g.x === NORMAL.x && g.width === NORMAL.width, 'the saved geometry');
        await expectIcon(NORMAL, 'maximize');
        await press(buttons(NORMAL).maximize.x, buttons(NORMAL).maximize.y);
        await expectMaximized(first.id, true);
        const full = await settledGeometry(first.id, (g) => g.width === SCREEN.width, 'the whole screen');
        await expectIcon(full, 'restore');
        await closeWithButton(first.app, first.id);
      } finally {
        await first.app.stop();
      }
      // Byte for byte: the maximized place, the normal place before it, the normal size.
      assert.equal(readFileSync(stateFile(home), 'utf8'), stateText({
        main: record({ width: NORMAL.width, height: NORMAL.height, x: 0, y: 0, prev_x: NORMAL.x, prev_y: NORMAL.y,
          maximized: true }),
      }));

      const second = await launch(home);
      try {
        await expectMaximized(second.id, true);
        const full = await settledGeometry(second.id, (g) => g.width === SCREEN.width, 'the whole screen');
        await expectIcon(full, 'restore');
        await press(buttons(full).maximize.x, buttons(full).maximize.y);
        await expectMaximized(second.id, false);
        await settledGeometry(second.id, (g) => JSON.stringify(g) === JSON.stringify(NORMAL),
          'the normal geometry from before the maximize');
      } finally {
        await second.app.stop();
      }
    });
  } finally {
    home.remove();
  }
});

test('a record on a monitor that is gone restores the size but not the place', () =>
  session('off-screen', async ({ id }) => {
    const g = await settledGeometry(id, (g) => g.width === NORMAL.width && g.height === NORMAL.height, 'the saved size');
    // Centred on the only monitor, as a window without a saved place.
    assert.deepEqual(g, { x: (SCREEN.width - NORMAL.width) / 2, y: (SCREEN.height - NORMAL.height) / 2,
      width: NORMAL.width, height: NORMAL.height });
    assert.equal(isMaximized(await wmState(display, id)), false);
  }, { state: { main: record({ ...NORMAL, x: 5000, y: 100, prev_x: 5000, prev_y: 100 }) } }));
