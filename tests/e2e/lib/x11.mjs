// Window queries through the X tools: xdotool, xprop and xwininfo.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { run } from './process.mjs';

// The id of the visible top-level window of process `pid` titled `title`.
export async function findWindow(display, { pid, title, timeoutMs = 20000 }) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const args = ['search', '--onlyvisible'];
    // xdotool matches any one condition unless told to require them all.
    if (pid) args.push('--all', '--pid', String(pid));
    args.push('--name', title ? `^${title}$` : '.');
    const { stdout } = await run('xdotool', args, { env: display.env });
    const ids = stdout.split('\n').filter(Boolean);
    if (ids.length) return ids[0];
    await delay(100);
  }
  throw new Error(`no window titled ${title} of pid ${pid}`);
}

export async function property(display, id, name) {
  const { stdout } = await run('xprop', ['-id', id, name], { env: display.env });
  if (/not found|no such atom/.test(stdout)) return null;
  return stdout.slice(stdout.indexOf(name) + name.length).replace(/^\([^)]*\)/, '').replace(/^\s*[:=]\s*/, '').trim();
}

// The window's _NET_WM_STATE atoms.
export async function wmState(display, id) {
  const value = await property(display, id, '_NET_WM_STATE');
  return value ? value.split(',').map((s) => s.trim()).filter(Boolean) : [];
}

// Size and place of the window itself (the client, without a frame).
export async function geometry(display, id) {
  const { stdout } = await run('xwininfo', ['-id', id], { env: display.env });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)?.[1]);
  return { x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width'), height: number('Height') };
}

// Waits until `check()` holds, polling.
export async function until(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await delay(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function key(display, id, keys) {
  await run('xdotool', ['windowactivate', '--sync', id], { env: display.env });
  await run('xdotool', ['key', '--clearmodifiers', keys], { env: display.env });
}

// The colour of pixel (x, y) of the screen, as "r,g,b".
export async function pixel(display, x, y) {
  const { stdout } = await run('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { env: display.env });
  const match = /\((\d+),(\d+),(\d+)/.exec(stdout.split('\n')[1] || '');
  return match ? `${match[1]},${match[2]},${match[3]}` : null;
}

// The screen's pixels in a rectangle, as RGB bytes, row by row.
export async function grab(display, rect) {
  const dir = mkdtempSync(join(tmpdir(), 'tovra-grab-'));
  try {
    const file = join(dir, 'grab.rgb');
    const { code, stderr } = await run('import', ['-window', 'root', '-crop',
      `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage', '-depth', '8', `rgb:${file}`], { env: display.env });
    assert.equal(code, 0, stderr);
    return readFileSync(file);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export async function screenshot(display, path) {
  await run('import', ['-window', 'root', path], { env: display.env });
  return path;
}
