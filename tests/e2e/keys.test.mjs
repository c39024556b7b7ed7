// The keys a browser gives its page, in the real program's content view:
// reload (also of a page the web app answered with an error), reload past the
// cache, history, zoom and print; a page that handles a key keeps it, and the
// title bar's view has none of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, grab, key, pixel, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

const tovra = executable('tovra-e2e');
const BAR = 32;
let display, bus, web;

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
});
after(() => release(web, bus, display));

// A page script line that posts `value` to /report/<name>.
const report = (name, value) => `fetch('/report/${name}', { method: 'POST', body: JSON.stringify(${value}) });`;

// Serves the web app's first page ("/") with `status` and `body`.
function serveFirstPage(page) {
  web.route('/', (req, res) => {
    const { status = 200, body } = page();
    res.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(`<!doctype html><html><head><meta charset="utf-8"><title>Web app</title></head><body>${body}</body></html>`);
  });
}

async function withTovra(name, body) {
  const home = freshHome();
  const app = launchApp(tovra, { display, bus, home });
  try {
    return await onDisplay(display, name, async () => {
      const id = await findWindow(display, { pid: app.pid, title: 'Tovra' });
      return body(app, id);
    });
  } finally {
    await app.stop();
    home.remove();
  }
}

const requestsFor = (path) => web.log.filter((r) => r.path === path && r.method === 'GET');

test('F5 and Ctrl+R reload a page the web app answered with an error; Ctrl+Shift+R reloads past the cache', async () => {
  let status = 502;
  serveFirstPage(() => ({ status, body: `<h1>${status}</h1><script>${report('shown', `{ status: ${status} }`)}</script>` }));
  await withTovra('reload', async (app, id) => {
    await until(() => web.reports('shown').some((r) => r.status === 502), 'the error page', 30000);
    status = 200;  // the web app is back
    await key(display, id, 'F5');
    await until(() => web.reports('shown').some((r) => r.status === 200), 'the page after F5', 30000);

    for (const [keys, bypass] of [['ctrl+r', false], ['ctrl+shift+r', true]]) {
      const before = requestsFor('/').length;
      await key(display, id, keys);
      const request = await until(() => requestsFor('/')[before], `the request after ${keys}`, 30000);
      const headers = `${request.headers['cache-control'] ?? ''} ${request.headers.pragma ?? ''}`;
      assert.equal(/no-cache/.test(headers), bypass, `${keys}: ${headers}`);
    }
    // An HTTP error page is a loaded page: the program stayed on it.
    assert.ok(!app.lines.stderr.some((line) => line.includes('did not load')), app.lines.stderr.join('\n'));
  });
});

test('Alt+Left and Alt+Right go back and forward through the web app\'s pages', async () => {
  serveFirstPage(() => ({
    body: `<h1>first</h1><script>
addEventListener('pageshow', () => { ${report('history', "{ page: 'first' }")} });
if (!sessionStorage.moved) { sessionStorage.moved = '1'; setTimeout(() => { location.href = '/second'; }, 300); }
</script>`,
  }));
  web.route('/second', (req, res) => web.html(req, res, `<!doctype html><title>Web app</title><h1>second</h1>
<script>addEventListener('pageshow', () => { ${report('history', "{ page: 'second' }")} });</script>`));
  await withTovra('history', async (app, id) => {
    const pages = () => web.reports('history').map((r) => r.page).join(' ');
    await until(() => pages() === 'first second', 'the second page', 30000);
    await key(display, id, 'alt+Left');
    await until(() => pages() === 'first second first', `back to the first page (${pages()})`, 30000);
    await key(display, id, 'alt+Right');
    await until(() => pages() === 'first second first second', `forward again (${pages()})`, 30000);
  });
});

test('Ctrl with plus, "=", keypad plus, minus and 0 zoom the page', async () => {
  serveFirstPage(() => ({
    body: `<script>
let last = '';
setInterval(() => {
  const now = JSON.stringify({ width: innerWidth });
  if (now !== last) { last = now; ${report('zoom', 'JSON.parse(now)')} }
}, 100);
</script>`,
  }));
  await withTovra('zoom', async (app, id) => {
    const width = async () => (await web.waitForReport('zoom', 30000)).width;
    const initial = await width();
    // Each step waits for the page's width to change, then goes back to 100 %.
    for (const keys of ['ctrl+plus', 'ctrl+equal', 'ctrl+KP_Add', 'ctrl+minus']) {
      await key(display, id, keys);
      const zoomed = await until(async () => {
        const now = await width();
        return now !== initial && now;
      }, `a zoom by ${keys}`, 30000);
      assert.equal(zoomed < initial, keys !== 'ctrl+minus', `${keys}: ${initial} -> ${zoomed}`);
      await key(display, id, 'ctrl+0');
      await until(async () => (await width()) === initial, `100 % again after ${keys}`, 30000);
    }
  });
});

// The visible top-level windows of process `pid`, by id.
async function windowsOf(pid) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '.'], { env: display.env });
  return stdout.split('\n').filter(Boolean);
}

test('Ctrl+P opens the desktop\'s print dialog', async () => {
  serveFirstPage(() => ({ body: `<h1>print me</h1><script>${report('printable', '{}')}</script>` }));
  await withTovra('print', async (app, id) => {
    await web.waitForReport('printable', 30000);
    await key(display, id, 'ctrl+p');
    const dialog = await until(async () => (await windowsOf(app.pid)).find((w) => w !== id), 'a print dialog', 30000);
    const { stdout: title } = await run('xdotool', ['getwindowname', dialog], { env: display.env });
    assert.match(title, /print/i);
    await key(display, dialog, 'Escape');
    await until(async () => !(await windowsOf(app.pid)).includes(dialog), 'the dialog to close', 30000);
    assert.ok(app.running());
  });
});

test('a page that handles a key itself keeps it', async () => {
  serveFirstPage(() => ({
    body: `<script>
${report('loaded', '{}')}
addEventListener('keydown', (event) => { event.preventDefault(); ${report('key', '{ key: event.key }')} });
</script>`,
  }));
  await withTovra('page-keeps-key', async (app, id) => {
    await web.waitForReport('loaded', 30000);
    const before = requestsFor('/').length;
    await key(display, id, 'F5');
    assert.equal((await web.waitForReport('key', 30000)).key, 'F5');
    await delay(1500);
    assert.equal(requestsFor('/').length, before, 'no reload');
  });
});

test('the same keys do nothing with the focus in the title bar', async () => {
  serveFirstPage(() => ({
    body: `<script>
${report('content-loaded', '{ width: innerWidth }')}
addEventListener('keydown', (event) => { ${report('content-key', '{ key: event.key }')} });
addEventListener('resize', () => { ${report('content-resized', '{ width: innerWidth }')} });
</script>`,
  }));
  await withTovra('title-bar-keys', async (app, id) => {
    await web.waitForReport('content-loaded', 30000);
    const g = await geometry(display, id);
    const strip = { x: g.x, y: g.y, width: g.width, height: BAR };
    // The title bar page's own colour (not the window's behind it): painted.
    await until(async () => (await pixel(display, g.x + 400, g.y + BAR / 2)) === '8,10,28', 'the title bar', 30000);
    // A middle press on the strip's empty part gives the title bar's view the
    // focus without moving the window; Tab then marks its first button.
    await run('xdotool', ['mousemove', String(g.x + 400), String(g.y + BAR / 2), 'click', '2'], { env: display.env });
    await run('xdotool', ['mousemove', String(g.x + 400), String(g.y + 400)], { env: display.env });
    await delay(500);
    const unfocused = await grab(display, strip);
    await key(display, id, 'Tab');
    // Once the ring is drawn and the strip has settled.
    let previous = unfocused;
    const focused = await until(async () => {
      await delay(300);
      const now = await grab(display, strip);
      const settled = !now.equals(unfocused) && now.equals(previous);
      previous = now;
      return settled && now;
    }, 'the focus ring in the title bar', 30000);

    const requests = requestsFor('/').length;
    for (const keys of ['F5', 'ctrl+r', 'ctrl+shift+r', 'alt+Left', 'ctrl+plus', 'ctrl+minus', 'ctrl+p']) {
      await key(display, id, keys);
    }
    await delay(2000);
    const after = await grab(display, strip);
    assert.ok(after.equals(focused), 'the title bar neither reloaded nor zoomed');
    assert.deepEqual(web.reports('content-key'), [], 'the content view saw no key');
    assert.deepEqual(web.reports('content-resized'), [], 'the content view did not zoom');
    assert.equal(requestsFor('/').length, requests, 'the content view did not reload');
    assert.deepEqual(await windowsOf(app.pid), [id], 'no print dialog');
  });
});
