// The real program asked to end by a signal, as a desktop session ends its
// programs (SIGTERM) and a terminal does (SIGINT to the whole process group,
// SIGHUP): it ends as on a close, with status 0, and the window's moved and
// resized geometry of this run is in the state file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

let display, bus, web;

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
});
after(() => release(web, bus, display));

const stateDir = (home) => join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop');
const stateFile = (home) => join(stateDir(home), '.window-state.json');

// The window opens at a normal size that fits the screen (without a saved
// place it would open maximized on this screen).
function openAt(home, { x, y, width, height }) {
  mkdirSync(stateDir(home), { recursive: true });
  writeFileSync(stateFile(home), JSON.stringify({ main: { width, height, x, y, prev_x: 0, prev_y: 0,
    maximized: false, visible: true, decorated: true, fullscreen: false } }, null, 2));
}

const cases = [
  { signal: 'SIGTERM', to: 'the process', place: { x: 70, y: 40, width: 1040, height: 660 } },
  { signal: 'SIGINT', to: 'its process group', place: { x: 150, y: 90, width: 980, height: 620 } },
  { signal: 'SIGHUP', to: 'the process', place: { x: 30, y: 110, width: 1100, height: 680 } },
];

for (const { signal, to, place } of cases) {
  test(`${signal} to ${to} ends the program with status 0 and saves the window where it was`, async () => {
    const pagesBefore = web.reports('app').length;
    const home = freshHome();
    openAt(home, { x: 100, y: 60, width: 1000, height: 640 });
    const app = launchApp(executable('tovra-e2e'), { display, bus, home });
    try {
      await onDisplay(display, `signal-${signal}`, async () => {
        const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
        // Started through: the web app's page of this run has loaded.
        await until(() => web.reports('app').length > pagesBefore, 'the web app page', 20000);
        await until(async () => (await geometry(display, id)).width === 1000, 'the saved size', 20000);
        await run('xdotool', ['windowsize', id, String(place.width), String(place.height)], { env: display.env });
        await run('xdotool', ['windowmove', id, String(place.x), String(place.y)], { env: display.env });
        let seen;
        await until(async () => {
          seen = await geometry(display, id);
          return JSON.stringify(seen) === JSON.stringify(place);
        }, 'the window to move and resize', 20000).catch(() => assert.fail(`the window is at ${JSON.stringify(seen)}`));
        // The program has laid its views out for the new size once the web
        // app's page reports it.
        await until(() => web.reports('app-resize').some((r) => r.width === place.width && r.height === place.height - 32),
          'the page to see the new size', 20000);

        process.kill(to === 'the process' ? app.pid : -app.pid, signal);
        const result = await Promise.race([app.exited, delay(20000).then(() => 'still running')]);
        assert.deepEqual(result, { code: 0, signal: null }, app.lines.stderr.join('\n'));
        const saved = JSON.parse(readFileSync(stateFile(home), 'utf8'));
        const { width, height, x, y, maximized, visible, fullscreen } = saved.main;
        assert.deepEqual({ x, y, width, height, maximized, visible, fullscreen },
          { ...place, maximized: false, visible: true, fullscreen: false });
      });
    } finally {
      await app.stop();
      home.remove();
    }
  });
}
