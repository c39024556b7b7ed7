// The real program on Wayland (weston), with no X display in its
// environment. Headless, with no X server anywhere: it starts at its saved
// size, loads the web app, and a second launch hands it a sign-in link.
// Nested in an X display, where xdotool drives the compositor's pointer: the
// title bar's buttons maximize, restore and close the window, and the saved
// file keeps the size and state while the place, which a Wayland client never
// learns, stays as it was saved.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { installRecordingOpener } from './lib/opener.mjs';
import { startWeston } from './lib/wayland.mjs';
import { until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';

const program = executable('tovra-e2e');
const origin = new URL(testUrl).origin;
const SIGN_IN_HOST_PAGE = 'https://accounts.google.com/o/oauth2/v2/auth?client_id=tovra&response_type=code';
const BAR = 32;
const BUTTON = 46;
const BAR_COLOUR = [0x08, 0x0a, 0x1c];  // the title bar page's background
// Where the window was on some earlier, X11 run: a Wayland run must keep it.
const PLACE = { x: 321, y: 123, prev_x: 11, prev_y: 22 };
// At least the window's minimum size (960 × 600), and smaller than the outputs.
const NORMAL = { width: 1000, height: 640 };

let bus, web;
const commands = [];

before(async () => {
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  // The web app's page reports its size at load and at every resize, and
  // goes where the test sends it.
  web.route('/', (req, res) => web.html(req, res, `<!doctype html><title>Web app</title><script>
const report = () => fetch('/report/size', { method: 'POST',
  body: JSON.stringify({ href: location.href, width: innerWidth, height: innerHeight }) });
report();
addEventListener('resize', report);
setInterval(async () => {
  const answer = await (await fetch('/control')).json();
  if (answer.href) location.href = answer.href;
}, 150);
</script>`));
  web.route('/control', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify({ href: commands.shift() || null }));
  });
});

after(() => release(web, bus));

// ---- the window-state file ----

function record(fields) {
  return { width: 0, height: 0, x: 0, y: 0, prev_x: 0, prev_y: 0, maximized: false, visible: true,
    decorated: true, fullscreen: false, ...fields };
}

// The layout the program writes: two spaces per level, no final line break.
const stateText = (records) => JSON.stringify(records, null, 2);
const stateFile = (home) => join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop', '.window-state.json');

function writeState(home, records) {
  mkdirSync(join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop'), { recursive: true });
  writeFileSync(stateFile(home), stateText(records));
}

// ---- the program ----

function launch(weston, home, args = []) {
  const app = launchApp(program, { display: null, bus, home, args, env: weston.clientEnv, timeline: true });
  app.reportsFrom = web.reports('size').length;
  return app;
}

// Waits until the web app's page in `app` reports an inner size of width × height.
async function pageSize(app, width, height, what) {
  let last;
  try {
    await until(() => {
      last = web.reports('size').slice(app.reportsFrom).at(-1);
      return last && last.width === width && last.height === height;
    }, what, 30000);
  } catch {
    assert.fail(`${what}: the page's last report was ${JSON.stringify(last)}`);
  }
  await app.titleBarLoaded();
}

async function exitsCleanly(app, what) {
  const result = await Promise.race([app.exited, delay(15000).then(() => 'still running after 15 s')]);
  assert.deepEqual(result, { code: 0, signal: null }, `${what}; stderr:\n${app.lines.stderr.join('\n')}`);
}

test('headless: the program starts at its saved size, loads the web app and takes a sign-in link from a second launch', async () => {
  const weston = await startWeston({ backend: 'headless', width: 1280, height: 800 });
  const home = freshHome();
  const opener = installRecordingOpener(home);
  writeState(home, { main: record({ ...NORMAL, ...PLACE }) });
  let app;
  try {
    app = launch(weston, home);
    await web.waitForRequest('/api/desktop/ping', 30000);
    // The content view sits below the 32-pixel title bar.
    await pageSize(app, NORMAL.width, NORMAL.height - BAR, 'the web app page at the saved size');

    commands.push(SIGN_IN_HOST_PAGE);
    await until(() => opener.opened().length > 0, 'the browser to be given the sign-in page', 20000);
    const match = new RegExp(`^${origin.replace(/\./g, '\\.')}/desktop/login\\?challenge=([A-Za-z0-9_-]{43})$`)
      .exec(opener.opened()[0]);
    assert.ok(match, `the browser was given ${opener.opened()[0]}`);

    const code = `c0de-${randomBytes(9).toString('base64url')}`;
    const later = launch(weston, home, [`tovra://auth?code=${code}`]);
    await exitsCleanly(later, 'the second launch hands over and ends');
    assert.deepEqual(later.lines, { stdout: [], stderr: [] });
    const session = await until(() => web.log.find((r) => r.path === '/api/desktop/session'),
      'the session address in the content view', 20000);
    const query = new URLSearchParams(session.search);
    assert.equal(query.get('code'), code);
    const challenge = createHash('sha256').update(query.get('verifier'), 'ascii').digest('base64url');
    assert.equal(challenge, match[1], 'the verifier hashes to the challenge the browser was given');
    assert.ok(app.running());
  } catch (error) {
    if (app) error.message += `\nthe program's stderr:\n${app.lines.stderr.join('\n')}`;
    error.message += `\nweston's log:\n${weston.log()}`;
    throw error;
  } finally {
    await release(app, home, weston);
  }
});

test('nested: the title bar maximizes, restores and closes the window; the saved place stays', async (t) => {
  const OUTPUT = { width: 1280, height: 800 };
  // Room for the output's window and its frame.
  const display = await startDisplay({ width: 1600, height: 1000 });
  let weston, home, app;
  const FULL = { width: OUTPUT.width, height: OUTPUT.height - BAR };
  const SMALL = { width: NORMAL.width, height: NORMAL.height - BAR };
  // Buttons of the window whose title bar starts at (x, y) and is `width` wide.
  const buttons = ({ x, y, width }) => ({
    maximize: [x + width - 2 * BUTTON + BUTTON / 2, y + BAR / 2],
    close: [x + width - BUTTON / 2, y + BAR / 2],
  });
  // The compositor places the normal window where it likes: find its title bar.
  const normalWindow = async (width = NORMAL.width) => {
    let box;
    await until(async () => {
      box = await weston.boxOf(BAR_COLOUR);
      return box && box.width === width;
    }, 'the title bar of the normal window', 20000).catch(() =>
      assert.fail(`the title bar's colour covers ${JSON.stringify(box)}, not a ${width}-pixel strip`));
    return box;
  };
  const fullWindow = { x: 0, y: 0, width: OUTPUT.width };

  try {
    await onDisplay(display, 'wayland-nested', async () => {
      weston = await startWeston({ backend: 'x11', display, ...OUTPUT });

      // The window's own size (1440 × 900) does not fit this output.
      home = freshHome();
      app = launch(weston, home);
      await t.test('first run: the window opens maximized, and restore gives it 90 % of the output', async () => {
        const FIT = { width: OUTPUT.width * 0.9, height: OUTPUT.height * 0.9 };
        await pageSize(app, FULL.width, FULL.height, 'the page filling the output');
        await weston.press(...buttons(fullWindow).maximize);
        await pageSize(app, FIT.width, FIT.height - BAR, 'the page at 90 % of the output');
        await weston.press(...buttons(await normalWindow(FIT.width)).close);
        await exitsCleanly(app, 'the close button ends the process');
        // Size and state only: nothing said where the window was.
        assert.equal(readFileSync(stateFile(home), 'utf8'), stateText({ main: record(FIT) }));
      });
      await release(home);

      home = freshHome();
      writeState(home, { main: record({ ...NORMAL, ...PLACE, maximized: true }) });

      app = launch(weston, home);
      await t.test('saved maximized, the window opens maximized', () =>
        pageSize(app, FULL.width, FULL.height, 'the page filling the output'));

      await t.test('the restore button gives the saved normal size back', async () => {
        await weston.press(...buttons(fullWindow).maximize);
        await pageSize(app, SMALL.width, SMALL.height, 'the page at the normal size');
      });

      await t.test('the maximize button maximizes the normal window, and restore returns it', async () => {
        await weston.press(...buttons(await normalWindow()).maximize);
        await pageSize(app, FULL.width, FULL.height, 'the page filling the output again');
        await weston.press(...buttons(fullWindow).maximize);
        await pageSize(app, SMALL.width, SMALL.height, 'the page at the normal size again');
      });

      await t.test('closed in its normal state, the file keeps the saved place', async () => {
        await weston.press(...buttons(await normalWindow()).close);
        await exitsCleanly(app, 'the close button ends the process');
        assert.equal(readFileSync(stateFile(home), 'utf8'), stateText({ main: record({ ...NORMAL, ...PLACE }) }));
      });

      app = launch(weston, home);
      await t.test('reopened at its normal size and closed maximized, the file says maximized and still keeps the place', async () => {
        await pageSize(app, SMALL.width, SMALL.height, 'the page at the saved normal size');
        await weston.press(...buttons(await normalWindow()).maximize);
        await pageSize(app, FULL.width, FULL.height, 'the page filling the output');
        await weston.press(...buttons(fullWindow).close);
        await exitsCleanly(app, 'the close button ends the process');
        assert.equal(readFileSync(stateFile(home), 'utf8'),
          stateText({ main: record({ ...NORMAL, ...PLACE, maximized: true }) }));
      });
    });
  } catch (error) {
    if (app) error.message += `\nthe program's stderr:\n${app.lines.stderr.join('\n')}`;
    if (weston) error.message += `\nweston's log:\n${weston.log()}`;
    throw error;
  } finally {
    await release(app, home, weston, display);
  }
});
