// A virtual X display for the end-to-end tests: Xvfb on a free display
// number at a given screen size, with openbox as the window manager.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { run } from './process.mjs';

function freeDisplayNumber() {
  for (let n = 90 + Math.floor(Math.random() * 50); n < 400; n++) {
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error('no free X display number');
}

async function waitFor(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await delay(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function stopChild(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

// Starts Xvfb (width × height, 24-bit) and openbox on it.
export async function startDisplay({ width = 1280, height = 800 } = {}) {
  let lastError;
  for (let attempt = 0; attempt < 5; attempt++) {
    const number = freeDisplayNumber();
    const display = `:${number}`;
    const xvfb = spawn('Xvfb', [display, '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'], {
      stdio: 'ignore',
    });
    try {
      await waitFor(
        () => xvfb.exitCode === null && existsSync(`/tmp/.X11-unix/X${number}`),
        `Xvfb on ${display}`,
      );
    } catch (error) {
      lastError = error;
      await stopChild(xvfb);
      continue;
    }
    const env = { ...process.env, DISPLAY: display };
    const openbox = spawn('openbox', ['--sm-disable'], { stdio: 'ignore', env });
    // openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
    await waitFor(async () => {
      const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env });
      return stdout.includes('window id');
    }, 'openbox');
    return {
      display,
      serverPid: xvfb.pid,  // the X server's, whose CPU time a benchmark may read
      width,
      height,
      env,
      async stop() {
        await stopChild(openbox);
        await stopChild(xvfb);
      },
    };
  }
  throw lastError;
}
