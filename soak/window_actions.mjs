// The window's part of the day: the title bar's buttons and drag region
// (maximize and restore, minimize, double presses, moves by the wordmark),
// and moves and resizes by the window manager. The soak keeps a model of
// where the window must be and checks the window against it after each.
import { setTimeout as delay } from 'node:timers/promises';
import { geometry, until, wmState } from '../tests/e2e/lib/x11.mjs';
import { doublePress, dragInOneRun, press, xdotool } from '../tests/e2e/lib/pointer.mjs';

export const BAR = 32;
const BUTTON = 46;
const MIN = { width: 960, height: 600 };

const isMaximized = (state) => state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && state.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
const isHidden = (state) => state.includes('_NET_WM_STATE_HIDDEN');

export function windowModel(normal) {
  return { normal: { ...normal }, maximized: false };
}

// Where the window must be now, on a screen of `screen`.
export function expectedGeometry(model, screen) {
  return model.maximized ? { x: 0, y: 0, width: screen.width, height: screen.height } : { ...model.normal };
}

const same = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

// Waits until the window shows the model's state; throws with what it shows.
export async function checkWindow({ display, program, model, screen }, what) {
  const expected = expectedGeometry(model, screen);
  let seen;
  try {
    await until(async () => {
      const state = await wmState(display, program.windowId);
      seen = { state, geometry: await geometry(display, program.windowId) };
      return !isHidden(state) && isMaximized(state) === model.maximized && same(seen.geometry, expected);
    }, what, 30000);
  } catch {
    throw new Error(`after ${what} the window is ${JSON.stringify(seen)}, not ${JSON.stringify(expected)}` +
      ` (maximized: ${model.maximized})`);
  }
}

function buttons(g) {
  const right = g.x + g.width, y = g.y + BAR / 2;
  return {
    minimize: { x: right - 3 * BUTTON + BUTTON / 2, y },
    maximize: { x: right - 2 * BUTTON + BUTTON / 2, y },
    close: { x: right - BUTTON / 2, y },
  };
}

// Away from the title bar, so that no hover is left on a button.
const parkPointer = (ctx) => xdotool(ctx.display, 'mousemove', '5', String(ctx.screen.height - 5));

export async function maximizeButton(ctx) {
  const { maximize } = buttons(expectedGeometry(ctx.model, ctx.screen));
  await press(ctx.display, maximize.x, maximize.y);
  ctx.model.maximized = !ctx.model.maximized;
  await parkPointer(ctx);
  await checkWindow(ctx, 'a press of the maximize button');
}

// On a busy machine the window manager may still hold the pointer for the
// move that the first press started when the second press comes, and the
// second press never reaches the window: then nothing changes, and the
// user presses twice again. Counted in ctx.stats, not taken for a fault.
export async function doublePressStrip(ctx) {
  const g = expectedGeometry(ctx.model, ctx.screen);
  // Between the wordmark and the buttons, once in a while on the wordmark.
  const x = ctx.random() < 0.3 ? g.x + 24 : g.x + Math.round(g.width / 2);
  const want = !ctx.model.maximized;
  for (let attempt = 0; ; attempt++) {
    // No triple press with a press just before.
    await delay(600);
    await doublePress(ctx.display, x, g.y + BAR / 2);
    await parkPointer(ctx);
    const toggled = await until(async () => isMaximized(await wmState(ctx.display, ctx.program.windowId)) === want,
      'the double press', 5000).then(() => true, () => false);
    if (toggled || attempt === 1) break;
    ctx.stats.doublePressesAgain = (ctx.stats.doublePressesAgain ?? 0) + 1;
  }
  ctx.model.maximized = want;
  await checkWindow(ctx, 'a double press on the title bar');
}

// Minimized by its button, brought back by a later launch, as from the dock.
export async function minimizeAndLaunch(ctx) {
  const { minimize } = buttons(expectedGeometry(ctx.model, ctx.screen));
  await press(ctx.display, minimize.x, minimize.y);
  await parkPointer(ctx);
  await until(async () => isHidden(await wmState(ctx.display, ctx.program.windowId)), 'the window to minimize', 30000);
  await ctx.program.launchLater([]);
  await checkWindow(ctx, 'a later launch while minimized');
}

async function restoreFirst(ctx) {
  if (ctx.model.maximized) await maximizeButton(ctx);
}

// A place for a window of the model's size, fully on the screen.
function anywhere(ctx, size) {
  return {
    x: Math.floor(ctx.random() * (ctx.screen.width - size.width + 1)),
    y: Math.floor(ctx.random() * (ctx.screen.height - size.height + 1)),
  };
}

export async function dragWordmark(ctx) {
  await restoreFirst(ctx);
  const g = ctx.model.normal;
  const to = anywhere(ctx, g);
  // Held a while: on a busy machine the page's request for the move comes late.
  await dragInOneRun(ctx.display, g.x + 24, g.y + BAR / 2, to.x - g.x, to.y - g.y, { holdMs: 1000 });
  await parkPointer(ctx);
  Object.assign(ctx.model.normal, to);
  await checkWindow(ctx, 'a drag of the wordmark');
}

export async function moveByWindowManager(ctx) {
  await restoreFirst(ctx);
  await moveTo(ctx, anywhere(ctx, ctx.model.normal));
}

export async function resizeByWindowManager(ctx) {
  await restoreFirst(ctx);
  const g = ctx.model.normal;
  const size = {
    width: MIN.width + Math.floor(ctx.random() * (ctx.screen.width - 80 - MIN.width)),
    height: MIN.height + Math.floor(ctx.random() * (ctx.screen.height - 60 - MIN.height)),
  };
  // Kept on the screen: moved first where the new size would not fit.
  const to = { x: Math.min(g.x, ctx.screen.width - size.width), y: Math.min(g.y, ctx.screen.height - size.height) };
  if (to.x !== g.x || to.y !== g.y) await moveTo(ctx, to);
  await xdotool(ctx.display, 'windowsize', ctx.program.windowId, String(size.width), String(size.height));
  Object.assign(ctx.model.normal, size);
  await checkWindow(ctx, 'a resize by the window manager');
}

// Back to `place` (size and position), as the samples are taken: the
// window's buffers grow and shrink with its size.
export async function putBack(ctx, place) {
  await restoreFirst(ctx);
  await moveTo(ctx, { x: place.x, y: place.y });
  await xdotool(ctx.display, 'windowsize', ctx.program.windowId, String(place.width), String(place.height));
  Object.assign(ctx.model.normal, place);
  await checkWindow(ctx, 'a resize by the window manager');
}

async function moveTo(ctx, to) {
  await xdotool(ctx.display, 'windowmove', ctx.program.windowId, String(to.x), String(to.y));
  Object.assign(ctx.model.normal, to);
  await checkWindow(ctx, 'a move by the window manager');
}

// The title bar's page drives the window: its maximize button, pressed
// until it answers (a press before its page has loaded goes nowhere), and
// again to go back.
export async function titleBarRoundTrip(ctx) {
  const want = !ctx.model.maximized;
  const maximized = async () => isMaximized(await wmState(ctx.display, ctx.program.windowId)) === want;
  const end = Date.now() + 60000;
  for (;;) {
    if (Date.now() > end) throw new Error('the title bar\'s maximize button does nothing');
    const { maximize } = buttons(expectedGeometry(ctx.model, ctx.screen));
    await press(ctx.display, maximize.x, maximize.y);
    if (await until(maximized, 'the maximize button', 3000).catch(() => false)) break;
  }
  ctx.model.maximized = want;
  await parkPointer(ctx);
  await checkWindow(ctx, 'a press of the maximize button');
  await maximizeButton(ctx);
}

// Closes the window with its button; resolves with the program's exit.
export async function closeButton(ctx) {
  const { close } = buttons(expectedGeometry(ctx.model, ctx.screen));
  await press(ctx.display, close.x, close.y);
}

// The centre of the content view, where the page's one link is.
export function contentCentre(ctx) {
  const g = expectedGeometry(ctx.model, ctx.screen);
  return { x: g.x + Math.round(g.width / 2), y: g.y + BAR + Math.round((g.height - BAR) / 2) };
}
