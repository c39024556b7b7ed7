// The soak's way back after a cycle whose effect did not come, its end (the
// window closed with its button must save where it was), and what the
// program wrote on standard error over the run.
import { existsSync, readFileSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { geometry, wmState } from '../tests/e2e/lib/x11.mjs';
import { nextEvent } from './wait.mjs';
import { closeButton, maximizeButton } from './window_actions.mjs';
import { contentEndAllowed } from './web_actions.mjs';

const isMaximized = (state) => state.includes('_NET_WM_STATE_MAXIMIZED_VERT');

// Brings the day back to a known state: the web app up, the model of the
// window taken from the window manager, a page of the web app in the content
// view (waiting for the connection page's automatic retry if need be, and
// at last ending the content view's process). False when nothing works.
export async function recover(ctx) {
  const { web, program, display } = ctx;
  if (web.mode !== 'up') await web.up();
  try {
    if ((await wmState(display, program.windowId)).includes('_NET_WM_STATE_HIDDEN')) await program.launchLater([]);
    ctx.model.maximized = isMaximized(await wmState(display, program.windowId));
    if (!ctx.model.maximized) Object.assign(ctx.model.normal, await geometry(display, program.windowId));
  } catch (error) {
    console.log(`# recovery: the window: ${error.message}`);
    return false;
  }
  if (await program.roundTrip(10000).then(() => true, () => false)) return true;
  const anyPage = () => nextEvent(web.events, 'loaded', () => true, 75000, 'a page of the web app');
  try {
    program.page = await anyPage();
    return true;
  } catch {
    // Not even the connection page's automatic retry brought one.
  }
  await contentEndAllowed(ctx);
  const waiting = anyPage();
  const ended = program.roles.content;
  process.kill(ended, 'SIGKILL');
  try {
    program.roles.content = await program.replacement(ended, program.roles.titlebar);
    program.page = await waiting;
    return true;
  } catch (error) {
    console.log(`# recovery: ${error.message}`);
    return false;
  }
}

// Closes the window with its button, normal-sized: the program ends with
// status 0 and saves the window's geometry.
export async function finish(ctx) {
  const faults = [];
  try {
    if (ctx.model.maximized) await maximizeButton(ctx);
    await closeButton(ctx);
  } catch (error) {
    faults.push(`closing: ${error.message}`);
  }
  const result = await Promise.race([ctx.program.app.exited, delay(30000).then(() => 'still running after 30 s')]);
  if (result?.code !== 0 || result?.signal !== null) faults.push(`the close button ended the program with ${JSON.stringify(result)}`);
  const saved = existsSync(ctx.stateFile) ? JSON.parse(readFileSync(ctx.stateFile, 'utf8')) : null;
  const { x, y, width, height } = ctx.model.normal;
  const expected = { width, height, x, y, maximized: false, visible: true, fullscreen: false };
  const record = saved?.main ?? {};
  const differs = Object.entries(expected).filter(([key, value]) => record[key] !== value);
  if (differs.length) faults.push(`the window-state file holds ${JSON.stringify(saved)}, not ${JSON.stringify(expected)}`);
  return { faults };
}

const KNOWN = [
  [/^\[desktop\] \S+ did not load \(\d+\)$/, 'a page of the web app did not load'],
  [/^\[desktop\] the web process of the view main ended \(crashed\)$/, 'the content view\'s process ended'],
  [/^\[desktop\] the web process of the view titlebar ended \(crashed\)$/, 'the title bar\'s process ended'],
  [/^\[desktop\] sign-in link without a sign-in in progress$/, 'a sign-in link without a sign-in'],
];

// The lines by kind, with counts; lines of no known kind in full.
export function stderrKinds(lines) {
  const counts = new Map();
  for (const line of lines) {
    if (!line.trim()) continue;
    const kind = KNOWN.find(([pattern]) => pattern.test(line))?.[1] ?? `other: ${line}`;
    counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  return counts;
}

export const WITHOUT_SIGN_IN_KIND = KNOWN[3][1];

export function stderrSummary(lines) {
  return [...stderrKinds(lines)].map(([kind, count]) => `  ${count} × ${kind}`).join('\n') || '  (nothing)';
}
