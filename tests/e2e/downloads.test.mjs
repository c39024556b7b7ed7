// Downloads in the real program, against the loopback stand-in of the web
// app and a second loopback site whose page the web app shows in a frame.
// The frame tries every way to start a download without a click, and a
// widget redirects to a file of the web app's, and nothing is saved; the web
// app's own page saves into the download folder under a plain name no file
// has, tells the user through a desktop notification, and a download that
// breaks off leaves nothing behind, nor do the staging folders of an earlier
// run. No existing file, in the download folder or the home folder, changes.
//
// The web app's page asks the stand-in what to do next (`/command`), so
// that each test makes the page itself start its download.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chownSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { freePort } from './lib/ports.mjs';

let display, bus, web, foreign, home, app, monitor, downloads, secondHome, holder;
const commands = [];

const ORIGINAL_HERE = 'ya estaba en Descargas\n';
const ORIGINAL_HOME = 'ya estaba en casa\n';
const FROM_WEB_APP = 'informe del web app\n';
const HOSTILE_NAME = 'nul.a&amp;b <i>x.txt';

// The web app's page: runs each command the stand-in hands out.
const WEB_APP_PAGE = `<!doctype html><meta charset="utf-8"><title>Web app</title><h1>Web app</h1>
<script>
function run(c) {
  if (c.do === 'link') {
    const a = document.createElement('a');
    a.href = c.href;
    a.download = '';
    document.body.append(a);
    a.click();
  }
  if (c.do === 'go') location.href = c.href;
  if (c.do === 'frame') {
    const f = document.createElement('iframe');
    f.src = c.src;
    document.body.append(f);
  }
}
async function poll() {
  try {
    const c = await (await fetch('/command', { method: 'POST' })).json();
    if (c) run(c);
  } catch {}
  setTimeout(poll, 150);
}
poll();
</script>`;

// The other site's page, framed by the web app: with no click it clicks a
// download link of its own, downloads a blob, frames an attachment, and at
// last navigates itself to an attachment that names a file in the home folder.
function hostilePage() {
  return `<!doctype html><meta charset="utf-8"><title>Widget</title><p>widget</p>
<script>
const click = (href, name) => {
  const a = document.createElement('a');
  a.href = href;
  a.download = name;
  document.body.append(a);
  a.click();
};
const frame = (src) => {
  const f = document.createElement('iframe');
  f.src = src;
  document.body.append(f);
};
click('/evil?via=link', 'informe.txt');
click(URL.createObjectURL(new Blob(['blob del widget'])), 'informe.txt');
frame('/evil?via=frame');
setTimeout(() => { location.href = '/evil?via=self&name=../planted.desktop'; }, 1500);
</script>`;
}

function attachment(res, name, body) {
  res.writeHead(200, {
    'Content-Type': 'application/octet-stream',
    'Content-Disposition': `attachment; filename="${name}"`,
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
  });
  res.end(body);
}

// Every method call to the desktop's notification services on the test bus.
function watchNotifications(address) {
  const child = spawn('dbus-monitor', ['--address', address,
    "type='method_call',interface='org.freedesktop.Notifications'",
    "type='method_call',interface='org.gtk.Notifications'"], { stdio: ['ignore', 'pipe', 'ignore'] });
  let text = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { text += chunk; });
  return {
    text: () => text,
    stop() {
      return new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      });
    },
  };
}

const listing = (dir) => readdirSync(dir).sort();
const refusals = () => app.lines.stderr.filter((l) => l.startsWith('[desktop] refused a download of '));
const stderrText = () => app.lines.stderr.join('\n');

function assertOriginalsUntouched() {
  assert.equal(readFileSync(join(downloads, 'informe.txt'), 'utf8'), ORIGINAL_HERE);
  assert.equal(readFileSync(join(home.dirs.HOME, 'informe.txt'), 'utf8'), ORIGINAL_HOME);
}

// Waits until the download folder holds exactly `names` (hidden files and
// partial files included), each complete.
async function downloadsAre(names, what) {
  try {
    await until(() => JSON.stringify(listing(downloads)) === JSON.stringify([...names].sort()), what, 30000);
  } catch {
    assert.fail(`${what}: the download folder holds ${JSON.stringify(listing(downloads))}\n${stderrText()}`);
  }
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  monitor = watchNotifications(bus.address);

  foreign = await startWebApp({ port: await freePort() });
  web = await startWebApp({ port: testPort });
  web.route('/', (req, res) => web.html(req, res, WEB_APP_PAGE));
  web.route('/command', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(commands.shift() ?? null));
  });
  web.route('/files/informe.txt', (req, res) => attachment(res, 'informe.txt', FROM_WEB_APP));
  // Announces more than it sends, then drops the connection.
  web.route('/broken/informe.txt', (req, res) => {
    res.writeHead(200, {
      'Content-Type': 'application/octet-stream',
      'Content-Disposition': 'attachment; filename="informe.txt"',
      'Content-Length': '1000000',
      'Cache-Control': 'no-store',
    });
    res.write('x'.repeat(64 * 1024));
    setTimeout(() => res.destroy(), 800);
  });
  foreign.route('/hostile', (req, res) => foreign.html(req, res, hostilePage()));
  foreign.route('/evil', (req, res, url) =>
    attachment(res, url.searchParams.get('name') || 'informe.txt', 'escrito por el widget\n'));
  // A widget whose first answer sends its frame to a file of the web app's
  // (an upload, say): the request carries the web app's page as its Referer.
  foreign.route('/widget', (req, res) => {
    res.writeHead(302, { Location: `${web.origin}/uploads/planted.desktop`, 'Cache-Control': 'no-store' });
    res.end();
  });
  web.route('/uploads/planted.desktop', (req, res) => attachment(res, 'planted.desktop', '[Desktop Entry]\n'));
  // A name that Windows reads as a device, with markup in it.
  web.route('/files/hostile-name', (req, res) => attachment(res, HOSTILE_NAME, FROM_WEB_APP));
  // A frame of the web app's own origin, clicking a download link of the web app's.
  web.route('/embedded', (req, res) => web.html(req, res,
    `<a id="a" download href="/files/informe.txt">x</a><script>document.getElementById('a').click();</script>`));

  home = freshHome();
  downloads = join(home.dirs.HOME, 'Descargas');
  mkdirSync(downloads, { mode: 0o700 });
  // How the desktop names its download folder (GLib reads this file).
  writeFileSync(join(home.dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
  writeFileSync(join(downloads, 'informe.txt'), ORIGINAL_HERE);
  writeFileSync(join(home.dirs.HOME, 'informe.txt'), ORIGINAL_HOME);

  app = launchApp(executable('tovra-e2e'), { display, bus, home });
  await web.waitForRequest('/command', 30000);
});

after(async () => {
  holder?.stdin.end();
  await release(app, monitor, home, secondHome, web, foreign, bus, display);
});

test('a frame saves nothing, however it starts a download', () =>
  onDisplay(display, 'frame-downloads', async () => {
    const homeBefore = listing(home.dirs.HOME);
    commands.push({ do: 'frame', src: `${foreign.origin}/hostile` }, { do: 'frame', src: '/embedded' },
      { do: 'frame', src: `${foreign.origin}/widget` });
    // What reaches the download stage: the other site's framed attachment,
    // its blob and its own navigation to an attachment, the web app's file
    // by the own-origin frame's link, and the web app's file that the widget
    // was redirected to. (The other site's link is stopped before it is
    // requested.)
    const from = (origin) => refusals().filter((l) => l.startsWith(`[desktop] refused a download of ${origin}: `));
    await until(() => from(foreign.origin).length >= 3 && from(web.origin).length >= 2, 'the refused downloads', 30000)
      .catch(() => assert.fail(`refused:\n${stderrText()}\nthe download folder holds ${JSON.stringify(listing(downloads))}`));
    assert.ok(foreign.log.some((r) => r.search === '?via=self&name=../planted.desktop'),
      'the frame did navigate itself to its attachment');
    assert.ok(web.log.some((r) => r.path === '/uploads/planted.desktop'), 'the widget was redirected to the file');
    await delay(1500);  // anything late would show now

    assert.deepEqual(listing(downloads), ['informe.txt'], 'nothing new in the download folder, no partial file');
    assert.deepEqual(listing(home.dirs.HOME), homeBefore, 'nothing new in the home folder');
    assertOriginalsUntouched();
    assert.ok(!/Descarga completada/.test(monitor.text()), 'no notification');
    for (const line of refusals()) assert.match(line, /: not started by the web app's page$/);
  }));

test("the web app's page saves under a name no file has, and the user is told", () =>
  onDisplay(display, 'own-downloads', async () => {
    // A download link of its own, then its own navigation to an attachment.
    commands.push({ do: 'link', href: '/files/informe.txt' });
    await downloadsAre(['informe.txt', 'informe (1).txt'], 'the link download saved beside the existing file');
    commands.push({ do: 'go', href: '/files/informe.txt?again' });
    await downloadsAre(['informe.txt', 'informe (1).txt', 'informe (2).txt'], 'the navigation download saved too');

    assert.equal(readFileSync(join(downloads, 'informe (1).txt'), 'utf8'), FROM_WEB_APP);
    assert.equal(readFileSync(join(downloads, 'informe (2).txt'), 'utf8'), FROM_WEB_APP);
    // A file saved for the user has the modes the user's umask gives, as in
    // any other program (the engine's own files are kept private otherwise).
    const umask = Number.parseInt(readFileSync('/proc/self/status', 'utf8').match(/^Umask:\s*(\d+)$/m)[1], 8);
    assert.equal(statSync(join(downloads, 'informe (1).txt')).mode & 0o777, 0o666 & ~umask);
    assertOriginalsUntouched();
    for (const name of ['informe (1).txt', 'informe (2).txt']) {
      await until(() => monitor.text().includes(`«${name}» se guardó en ${downloads}`), `the notice for ${name}`, 20000)
        .catch(() => assert.fail(`no notice for ${name}; the bus saw:\n${monitor.text()}`));
    }
    assert.match(monitor.text(), /string "Descarga completada"/);
    // The page is still there and still asking.
    const asked = web.log.filter((r) => r.path === '/command').length;
    await until(() => web.log.filter((r) => r.path === '/command').length > asked + 3, 'the page polling on', 20000);
    assert.ok(!/did not load|did not finish/.test(stderrText()), stderrText());
  }));

test('a name that Windows reads as a device, with markup in it, is saved plain and told as text', () =>
  onDisplay(display, 'hostile-name', async () => {
    const before = listing(downloads);
    commands.push({ do: 'link', href: '/files/hostile-name' });
    // The device name gets a "_", and what Windows refuses becomes one.
    const saved = '_nul.a&amp;b _i_x.txt';
    await downloadsAre([...before, saved], 'the file saved under a plain name');
    assert.equal(readFileSync(join(downloads, saved), 'utf8'), FROM_WEB_APP);
    // No notification service runs here, so GLib hands the notice to the
    // desktop's, which reads the body as markup.
    const body = `«_nul.a&amp;amp;b _i_x.txt» se guardó en ${downloads}`;
    await until(() => monitor.text().includes(body), 'the notice, escaped', 20000)
      .catch(() => assert.fail(`no escaped notice; the bus saw:\n${monitor.text()}`));
  }));

test('a download that breaks off leaves neither a partial nor a saved file', () =>
  onDisplay(display, 'broken-download', async () => {
    const before = listing(downloads);
    commands.push({ do: 'link', href: '/broken/informe.txt' });
    await app.waitForLine(/^\[desktop\] a download did not finish: /, { stream: 'stderr', timeoutMs: 30000 });
    await downloadsAre(before, 'the download folder as it was');
    assertOriginalsUntouched();
    assert.equal(readFileSync(join(downloads, 'informe (1).txt'), 'utf8'), FROM_WEB_APP);
  }));

test('with the download folder switched off, files go to a private ~/Downloads, never the home folder', () =>
  onDisplay(display, 'fallback-folder', async () => {
    await app.stop();
    secondHome = freshHome();
    // The desktop's folder list switches a folder off by naming the home folder.
    writeFileSync(join(secondHome.dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/"\n');
    writeFileSync(join(secondHome.dirs.HOME, 'informe.txt'), ORIGINAL_HOME);
    const polled = web.log.filter((r) => r.path === '/command').length;
    app = launchApp(executable('tovra-e2e'), { display, bus, home: secondHome });
    await until(() => web.log.filter((r) => r.path === '/command').length > polled + 1, 'the page of the new run', 30000);
    const homeBefore = listing(secondHome.dirs.HOME);

    commands.push({ do: 'link', href: '/files/informe.txt' });
    const saved = join(secondHome.dirs.HOME, 'Downloads', 'informe.txt');
    await until(() => existsSync(saved), 'the file in ~/Downloads', 30000)
      .catch(() => assert.fail(`nothing in ~/Downloads\n${stderrText()}`));
    assert.equal(readFileSync(saved, 'utf8'), FROM_WEB_APP);
    assert.equal(statSync(join(secondHome.dirs.HOME, 'Downloads')).mode & 0o777, 0o700);
    assert.deepEqual(listing(secondHome.dirs.HOME), [...homeBefore, 'Downloads'].sort(), 'only the folder is new');
    assert.equal(readFileSync(join(secondHome.dirs.HOME, 'informe.txt'), 'utf8'), ORIGINAL_HOME);
  }));

test('staging folders that an earlier run left are removed at start; nothing else is', () =>
  onDisplay(display, 'leftover-staging', async () => {
    await app.stop();
    const folder = join(secondHome.dirs.HOME, 'Downloads');
    const at = (name) => join(folder, name);
    // Left by a run that ended mid-download: the program's own.
    const leftovers = ['.descarga-Ab12Cd', '.descarga-Zz99Yy'];
    mkdirSync(at(leftovers[0]));
    writeFileSync(join(at(leftovers[0]), 'informe.txt.part'), 'a medias');
    mkdirSync(at(leftovers[1]));
    // Everything else stays: other names, a file, a link to a folder, a
    // folder a running download holds, and (as root) another user's folder.
    mkdirSync(at('.descarga-mine'));
    writeFileSync(join(at('.descarga-mine'), 'nota.txt'), 'del usuario');
    writeFileSync(at('.descarga-File12'), 'un archivo del usuario');
    const elsewhere = join(secondHome.dirs.HOME, 'elsewhere');
    mkdirSync(elsewhere);
    writeFileSync(join(elsewhere, 'x.part'), 'ajeno');
    symlinkSync(elsewhere, at('.descarga-Lnk123'));
    mkdirSync(at('.descarga-Held12'));
    writeFileSync(join(at('.descarga-Held12'), 'y.part'), 'en curso');
    // Held while the test's end of the pipe stays open.
    holder = spawn('flock', [at('.descarga-Held12'), '-c', 'echo held; exec cat'], { stdio: ['pipe', 'pipe', 'ignore'] });
    await new Promise((resolve) => holder.stdout.once('data', resolve));
    const kept = ['.descarga-mine', '.descarga-File12', '.descarga-Lnk123', '.descarga-Held12', 'informe.txt'];
    if (process.getuid() === 0) {
      mkdirSync(at('.descarga-Othr12'));
      writeFileSync(join(at('.descarga-Othr12'), 'z.part'), 'de otro');
      chownSync(at('.descarga-Othr12'), 65534, 65534);
      kept.push('.descarga-Othr12');
    }

    app = launchApp(executable('tovra-e2e'), { display, bus, home: secondHome });
    await until(() => !leftovers.some((name) => existsSync(at(name))), 'the leftovers gone', 30000)
      .catch(() => assert.fail(`the download folder holds ${JSON.stringify(listing(folder))}\n${stderrText()}`));
    assert.deepEqual(listing(folder), kept.sort());
    assert.equal(readFileSync(join(at('.descarga-mine'), 'nota.txt'), 'utf8'), 'del usuario');
    assert.deepEqual(readdirSync(elsewhere), ['x.part'], 'nothing through the link');
    assert.deepEqual(readdirSync(at('.descarga-Held12')), ['y.part']);
    if (process.getuid() === 0) assert.deepEqual(readdirSync(at('.descarga-Othr12')), ['z.part']);
  }));
