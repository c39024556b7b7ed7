// The real program against the loopback stand-in of the web app, on a
// 1280 × 800 screen: the connection page moves on to the web app, whose pages
// (and not their frames) see the frozen bridge object; the window is
// frameless, titled "Tovra", opens maximized with a normal size of 90 % of the
// work area, carries a 32-pixel title bar, and closing it ends the process
// with status 0.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, key, pixel, property, until, wmState } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

let display, bus, web, home, app, windowId;

// The web app's root holds two frames, one of its own origin and one of
// another, which report what they see as well.
function framePage(name) {
  return `<!doctype html><title>${name}</title><script>
fetch('${testUrl}/report/${name}', { method: 'POST', body: JSON.stringify({
  present: '__TOVRA_DESKTOP__' in window, ipc: typeof window.__TOVRA_IPC__, top: window === window.top }) });
</script>`;
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/same-frame', (req, res) => web.html(req, res, framePage('same-origin-frame')));
  web.route('/other-frame', (req, res) => web.html(req, res, framePage('other-origin-frame')));
  web.route('/', (req, res) => {
    const other = `http://localhost:${testPort}`;
    const frames = [`${testUrl}/same-frame`, `${other}/other-frame`].map((f) => `frame=${encodeURIComponent(f)}`);
    res.writeHead(302, { Location: `/app?${frames.join('&')}` });
    res.end();
  });
  home = freshHome();
  app = launchApp(executable('tovra-e2e'), { display, bus, home, timeline: true });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra' });
});

after(() => release(app, home, web, bus, display));

test('the connection page fetches the ping, then replaces itself with the web app', () =>
  onDisplay(display, 'connection', async () => {
    const ping = await web.waitForRequest('/api/desktop/ping');
    assert.equal(ping.headers.origin, 'tovra-app://tovra.localhost');
    await web.waitForRequest('/app');
    const pingAt = web.log.indexOf(ping);
    assert.ok(web.log.findIndex((r) => r.path === '/') > pingAt, 'the web app was opened after the ping');
  }));

test('a web app page reads the frozen bridge object', () =>
  onDisplay(display, 'bridge-object', async () => {
    const report = await web.waitForReport('app');
    assert.equal(report.present, true);
    assert.deepEqual(report.value, { version: '0.1.0', platform: 'linux', webUrl: testUrl });
    assert.deepEqual(report.keys, ['version', 'platform', 'webUrl']);
    assert.equal(report.frozen, true);
    assert.equal(report.assignment, 'unchanged', 'assigning to a member changes nothing');
  }));

test('frames of a web app page get no bridge object and no command bridge', () =>
  onDisplay(display, 'frames', async () => {
    for (const name of ['same-origin-frame', 'other-origin-frame']) {
      assert.deepEqual(await web.waitForReport(name), { present: false, ipc: 'undefined', top: false }, name);
    }
  }));

test('the window is frameless, titled "Tovra", has the default icon and names the application', () =>
  onDisplay(display, 'frameless', async () => {
    assert.equal(await property(display, windowId, 'WM_NAME'), '"Tovra"');
    // Motif hints: flags include "decorations" (0x2) and the decorations are none.
    const hints = (await property(display, windowId, '_MOTIF_WM_HINTS')).split(',').map((s) => Number(s.trim()));
    assert.ok(hints[0] & 0x2, `hints ${hints}`);
    assert.equal(hints[2], 0);
    assert.equal(await property(display, windowId, '_NET_FRAME_EXTENTS'), '0, 0, 0, 0');
    // The default window icon of the configuration record.
    const icon = await property(display, windowId, '_NET_WM_ICON');
    assert.ok(icon && icon.length > 0, 'the window carries an icon');
    // What the desktop matches against the desktop entry com.tovra.desktop.desktop.
    assert.equal(await property(display, windowId, '_GTK_APPLICATION_ID'), '"com.tovra.desktop"');
  }));

test('on a 1280 × 800 screen the window opens maximized, with a 32-pixel title bar', () =>
  onDisplay(display, 'maximized', async () => {
    const state = await until(async () => {
      const s = await wmState(display, windowId);
      return s.includes('_NET_WM_STATE_MAXIMIZED_VERT') && s.includes('_NET_WM_STATE_MAXIMIZED_HORZ') && s;
    }, 'the maximized state');
    assert.ok(state);
    assert.deepEqual(await geometry(display, windowId), { x: 0, y: 0, width: 1280, height: 800 });
    // The content view starts 32 pixels down: its page is 800 − 32 high ...
    assert.equal((await web.waitForReport('app')).bodyHeight, 768);
    // ... and on screen the title bar's colour ends between rows 31 and 32.
    const x = 640;
    const white = '255,255,255';
    await until(async () => (await pixel(display, x, 40)) === white, 'the web app page drawn', 30000);
    for (const y of [0, 16, 31]) assert.notEqual(await pixel(display, x, y), white, `row ${y} belongs to the title bar`);
    assert.equal(await pixel(display, x, 32), white, 'row 32 belongs to the web app page');
  }));

test('restored, the window has 90 % of the work area, centred', () =>
  onDisplay(display, 'restored', async () => {
    // The title bar's maximize-or-restore button, second from the right.
    await app.titleBarLoaded();
    const { width } = await geometry(display, windowId);
    const env = display.env;
    await run('xdotool', ['mousemove', String(width - 69), '16'], { env });
    await delay(200);
    await run('xdotool', ['mousedown', '1'], { env });
    await delay(100);
    await run('xdotool', ['mouseup', '1'], { env });
    await until(async () => !(await wmState(display, windowId)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), 'restore');
    const restored = await until(async () => {
      const g = await geometry(display, windowId);
      return g.width === 1152 && g.height === 720 && g;
    }, 'the normal size of 1152 × 720');
    assert.deepEqual(restored, { x: 64, y: 40, width: 1152, height: 720 });
    // The views were laid out again: the web app's page is the window less the title bar.
    await until(() => {
      const last = web.reports('app-resize').at(-1);
      return last && last.width === 1152 && last.height === 720 - 32;
    }, 'the content view laid out at 1152 × 688');
  }));

test('dragging the title bar moves the window', () =>
  onDisplay(display, 'drag', async () => {
    const before = await geometry(display, windowId);
    const env = display.env;
    // A press on the drag region, held while the page asks for the move.
    await app.titleBarLoaded();
    await run('xdotool', ['mousemove', String(before.x + 400), String(before.y + 16)], { env });
    await delay(200);
    await run('xdotool', ['mousedown', '1'], { env });
    await delay(500);
    for (let step = 1; step <= 10; step++) {
      await run('xdotool', ['mousemove', String(before.x + 400 + step * 10), String(before.y + 16 + step * 5)], { env });
      await delay(30);
    }
    await delay(200);
    await run('xdotool', ['mouseup', '1'], { env });
    const after = await until(async () => {
      const g = await geometry(display, windowId);
      return g.x !== before.x && g;
    }, 'the window to move');
    // The window manager takes over the move a step or two into the drag.
    const near = (value, expected) => value <= expected && value >= expected - 20;
    assert.ok(near(after.x, before.x + 100) && near(after.y, before.y + 50), JSON.stringify({ before, after }));
    assert.deepEqual([after.width, after.height], [before.width, before.height]);
  }));

test('a second launch hands over to the first, opens no window and ends with status 0', () =>
  onDisplay(display, 'second-launch', async () => {
    const secondHome = freshHome();
    try {
      const second = launchApp(executable('tovra-e2e'), { display, bus, home: secondHome });
      const result = await Promise.race([second.exited, delay(15000).then(() => 'still running')]);
      assert.deepEqual(result, { code: 0, signal: null });
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Tovra$'], { env: display.env });
      assert.deepEqual(stdout.split('\n').filter(Boolean), [windowId]);
      assert.ok(app.running());
    } finally {
      secondHome.remove();
    }
  }));

test('closing the window ends the process with status 0', () =>
  onDisplay(display, 'close', async () => {
    await key(display, windowId, 'alt+F4');
    const result = await Promise.race([app.exited, delay(15000).then(() => 'still running')]);
    assert.deepEqual(result, { code: 0, signal: null });
    // The services heard of the exit: the window state was saved on the way out.
    assert.ok(existsSync(join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop', '.window-state.json')));
  }));
