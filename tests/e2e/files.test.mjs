// What the program keeps on disk: a window-state file that is not a regular
// file (here a FIFO, whose open would wait for a writer) does not hold the
// start, and the program's folders are the user's alone (0700) whatever the
// umask, while the user's own folders above them keep their modes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, lstatSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, key, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

const ID = 'com.tovra.desktop';
let display, bus, web, home, app, windowId, dirs;

const mode = (path) => (lstatSync(path).mode & 0o777).toString(8);

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  home = freshHome();
  dirs = {
    ...home.dirs,
    // Not there yet: created for the program, with the parent it lacks.
    XDG_DATA_HOME: join(home.dirs.HOME, 'fresh', 'data'),
  };
  // The user's configuration folder, readable by all as usual; the program
  // must not change it.
  chmodSync(dirs.XDG_CONFIG_HOME, 0o755);
  // The program's cache and configuration folders from an earlier version,
  // made with the umask's modes.
  for (const folder of [join(dirs.XDG_CACHE_HOME, ID), join(dirs.XDG_CONFIG_HOME, ID)]) {
    mkdirSync(folder);
    chmodSync(folder, 0o755);
  }
  const made = await run('mkfifo', [join(dirs.XDG_CONFIG_HOME, ID, '.window-state.json')]);
  assert.equal(made.code, 0, made.stderr);
  app = launchApp(executable('tovra-e2e'), { display, bus, home: { ...home, dirs }, env: dirs });
});

after(() => release(app, home, web, bus, display));

test('a FIFO in the window-state file\'s place does not hold the start', () =>
  onDisplay(display, 'fifo-state-file', async () => {
    windowId = await findWindow(display, { pid: app.pid, title: 'Tovra', timeoutMs: 30000 });
    await web.waitForReport('app', 30000);
  }));

test('the program\'s folders are created or tightened to 0700; the user\'s folders above keep their modes', () =>
  onDisplay(display, 'folder-modes', async () => {
    // The engine has written cookies and cache by now.
    await until(() => web.log.some((r) => r.path === '/'), 'the web app page requested');
    await delay(1000);
    assert.deepEqual({
      data: mode(join(dirs.XDG_DATA_HOME, ID)),
      dataParent: mode(dirs.XDG_DATA_HOME),
      dataGrandparent: mode(join(dirs.HOME, 'fresh')),
      cache: mode(join(dirs.XDG_CACHE_HOME, ID)),
      configParent: mode(dirs.XDG_CONFIG_HOME),
    }, { data: '700', dataParent: '700', dataGrandparent: '700', cache: '700', configParent: '755' });
  }));

test('at exit the state replaces the FIFO with a file of the user\'s own, in a folder of the user\'s own', () =>
  onDisplay(display, 'state-at-exit', async () => {
    await key(display, windowId, 'alt+F4');
    const result = await Promise.race([app.exited, delay(20000).then(() => 'still running')]);
    assert.deepEqual(result, { code: 0, signal: null });
    const file = join(dirs.XDG_CONFIG_HOME, ID, '.window-state.json');
    assert.ok(lstatSync(file).isFile());
    assert.equal(mode(file), '600');
    assert.ok(JSON.parse(readFileSync(file, 'utf8')).main, 'the record of the main window');
    assert.equal(mode(join(dirs.XDG_CONFIG_HOME, ID)), '700');
    assert.equal(mode(dirs.XDG_CONFIG_HOME), '755');
  }));
