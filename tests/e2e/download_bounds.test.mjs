// The GTK backend's bounds on downloads, through the backend's probe program
// with small ones (256 KiB each, two at once): a download that is or grows
// larger is stopped and leaves nothing, one that starts while two are under
// way is refused, each with a line; the others are saved as usual.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';

const MiB = 1024 * 1024;
let display, bus, web, home, app;
const commands = [];  // the addresses the page downloads next, each in a frame
const held = [];  // answers the server holds until the test lets them finish

const headers = (name, length) => ({
  'Content-Type': 'application/octet-stream', 'Content-Disposition': `attachment; filename="${name}"`,
  'Cache-Control': 'no-store', ...(length === undefined ? {} : { 'Content-Length': String(length) }),
});

before(async () => {
  display = await startDisplay({ width: 1024, height: 768 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/dl', (req, res) => web.html(req, res, `<title>dl</title><script>
async function poll() {
  try {
    const src = await (await fetch('/dl-command', { method: 'POST' })).json();
    if (src) document.body.append(Object.assign(document.createElement('iframe'), { src }));
  } catch {}
  setTimeout(poll, 100);
}
poll();
</script>`));
  web.route('/dl-command', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(commands.shift() ?? null));
  });
  // One says how large it is; the other does not, and keeps sending.
  web.route('/dl/announced', (req, res) => { res.writeHead(200, headers('announced.bin', MiB)); res.end(Buffer.alloc(MiB)); });
  web.route('/dl/unannounced', (req, res) => { res.writeHead(200, headers('unannounced.bin')); res.end(Buffer.alloc(MiB)); });
  // Held after enough of a start for the engine to look at what it gets.
  web.route('/dl/held', (req, res, url) => {
    res.writeHead(200, headers(`held-${url.searchParams.get('n')}.txt`, 2048));
    res.write('a'.repeat(1024));
    held.push(res);
  });
  web.route('/dl/small', (req, res) => { res.writeHead(200, headers('small.txt', 4)); res.end('hola'); });

  home = freshHome();
  app = launchApp(executable('shell/gtk/tovra-gtk-probe'), { display, bus, home, args: [`${web.origin}/dl`, '--downloads'] });
  await web.waitForRequest('/dl-command', 30000);
});

after(() => release(app, home, web, bus, display));

const folder = () => join(home.dirs.HOME, 'Downloads');
const listing = () => (existsSync(folder()) ? readdirSync(folder()).sort() : []);
const count = (line) => app.lines.stderr.filter((l) => l === line).length;

test('a download larger than the bound, announced or not, is stopped with a line and leaves nothing', () =>
  onDisplay(display, 'download-size', async () => {
    const stopped = `[desktop] stopped a download of ${web.origin}: larger than 262144 bytes`;
    for (const [n, path] of [[1, '/dl/announced'], [2, '/dl/unannounced']]) {
      commands.push(path);
      await until(() => count(stopped) === n, `${path} stopped`, 20000)
        .catch(() => assert.fail(app.lines.stderr.join('\n')));
      await until(() => listing().length === 0, `nothing left of ${path}`, 20000)
        .catch(() => assert.fail(`the download folder holds ${listing().join(', ')}`));
    }
  }));

test('a download that starts while two are under way is refused with a line; the two are saved', () =>
  onDisplay(display, 'download-number', async () => {
    const started = () => app.lines.stdout.filter((l) => l.startsWith(`download ${web.origin}/dl/held`)).length;
    commands.push('/dl/held?n=1', '/dl/held?n=2');
    await until(() => held.length === 2 && started() === 2, 'two downloads under way', 20000)
      .catch(() => assert.fail(app.lines.stdout.join('\n')));
    commands.push('/dl/small');
    const refused = `[desktop] refused a download of ${web.origin}: 2 downloads are under way`;
    await until(() => count(refused) === 1, 'the third refused', 20000)
      .catch(() => assert.fail(app.lines.stderr.join('\n')));
    for (const res of held) res.end('b'.repeat(1024));
    await app.waitForLine(/^saved held-1\.txt$/);
    await app.waitForLine(/^saved held-2\.txt$/);
    // Once they are done, the next one is saved.
    commands.push('/dl/small');
    await app.waitForLine(/^saved small\.txt$/);
    assert.deepEqual(listing(), ['held-1.txt', 'held-2.txt', 'small.txt']);
    assert.equal(readFileSync(join(folder(), 'held-1.txt'), 'utf8'), 'a'.repeat(1024) + 'b'.repeat(1024));
    assert.equal(count(refused), 1);
  }));
