// The program at a scale factor of 2 (GDK_SCALE=2) on a 2560 × 1600 screen:
// sizes cross between logical and physical pixels, so the window's normal
// size is 90 % of the work area in physical pixels and the title bar is 64
// physical pixels high.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, pixel, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';
import { setTimeout as delay } from 'node:timers/promises';

let display, bus, web, home, app, windowId;

before(async () => {
  display = await startDisplay({ width: 2560, height: 1600 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  home = freshHome();
  app = launchApp(executable('tovra-e2e'), { display, bus, home, env: { GDK_SCALE: '2' }, timeline: true });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
});

after(() => release(app, home, web, bus, display));

test('at scale 2 the window opens maximized over a 64-pixel title bar', () =>
  onDisplay(display, 'scale-2', async () => {
    await until(async () => (await wmState(display, windowId)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), 'maximized');
    assert.deepEqual(await geometry(display, windowId), { x: 0, y: 0, width: 2560, height: 1600 });
    // The page's CSS pixels are logical: (1600 − 64) / 2 high.
    assert.equal((await web.waitForReport('app')).bodyHeight, 768);
    const white = '255,255,255';
    await until(async () => (await pixel(display, 1280, 80)) === white, 'the web app page drawn', 30000);
    assert.notEqual(await pixel(display, 1280, 63), white);
    assert.equal(await pixel(display, 1280, 64), white);
  }));

test('at scale 2, restored, the window has 90 % of the work area in physical pixels', () =>
  onDisplay(display, 'scale-2-restored', async () => {
    // The title bar's maximize-or-restore button: 46 logical pixels wide, second from the right.
    await app.titleBarLoaded();
    const env = display.env;
    await run('xdotool', ['mousemove', String(2560 - 138), '32'], { env });
    await delay(200);
    await run('xdotool', ['mousedown', '1'], { env });
    await delay(100);
    await run('xdotool', ['mouseup', '1'], { env });
    const restored = await until(async () => {
      const g = await geometry(display, windowId);
      return g.width === 2304 && g;
    }, 'the normal size of 2304 × 1440');
    assert.deepEqual(restored, { x: 128, y: 80, width: 2304, height: 1440 });
  }));
