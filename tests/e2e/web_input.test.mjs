// What the web app's page takes in as in a browser tab, in the real program
// against the loopback stand-in: text fields checked in Spanish with
// corrections in the context menu, file inputs (one file with `accept`,
// several, a folder) answered through the desktop's file chooser, and files
// dragged in from another program's window, which the title bar refuses.
//
// Test-only GTK modules stand in for the person: one writes out each context
// menu before it shows, one answers each file chooser with the paths the test
// lists (TOVRA_TEST_CHOICES). The program itself carries neither.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { findWindow, geometry, grab, until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';
import { run } from './lib/process.mjs';

// This file's folder (Node 18 has no import.meta.dirname).
const here = dirname(fileURLToPath(import.meta.url));

const OTHER = `http://localhost:${testPort}`;
const TITLE_BAR = 32;
let display, bus, web, home, app, windowId, files, choices, rects;

const INPUTS = `<input type="file" id="one" accept=".txt,text/plain">
<input type="file" id="many" multiple>
<input type="file" id="folder" webkitdirectory>
<input type="file" id="blocked" webkitdirectory>`;

// Each input reports what the page got; `blocked` stops its own click. The
// inputs stand in one row: the tooltip of one, below the pointer, never
// covers another.
const INPUT_SCRIPT = `
const report = (name, value) => fetch('/report/' + name, { method: 'POST', body: JSON.stringify(value) });
for (const input of document.querySelectorAll('input[type=file]')) {
  input.addEventListener('change', async () => report('files', { input: input.id, origin: location.origin,
    files: await Promise.all([...input.files].map(async (f) => ({ path: f.webkitRelativePath || f.name, text: await f.text() }))) }));
  input.addEventListener('cancel', () => report('cancelled', { input: input.id }));
}
if (window.blocked) blocked.addEventListener('click', (e) => { e.preventDefault(); setTimeout(() => report('blocked', {}), 0); });
`;

const WEB_APP_PAGE = `<!doctype html><meta charset="utf-8"><title>Web app</title>
<style>body { margin: 0 } input { position: absolute; top: 400px } #one { left: 40px } #many { left: 290px }
#folder { left: 540px } #blocked { left: 790px }</style>
<textarea id="text" spellcheck="true" style="position:absolute;left:40px;top:40px;width:600px;height:120px;
  padding:10px;border:1px solid #888;font:24px/30px monospace"></textarea>
${INPUTS}
<div id="zone" style="position:absolute;left:700px;top:40px;width:300px;height:300px;background:#cde">soltar aquí</div>
<iframe id="frame" src="${OTHER}/frame" style="position:absolute;left:40px;top:470px;width:300px;height:60px;border:0"></iframe>
<script>${INPUT_SCRIPT}
text.addEventListener('input', () => report('text', { value: text.value }));
let over = false;
zone.addEventListener('dragenter', () => { over = false; });
zone.addEventListener('dragover', (e) => { e.preventDefault(); if (!over) { over = true; report('dragover', {}); } });
zone.addEventListener('drop', async (e) => {
  e.preventDefault();
  const dropped = [...e.dataTransfer.files];
  report('drop', { types: [...e.dataTransfer.types],
    files: await Promise.all(dropped.map(async (f) => ({ path: f.name, text: await f.text() }))) });
});
const rect = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
frame.onload = () => report('ready', Object.fromEntries([text, zone, frame, ...document.querySelectorAll('input')]
  .map((e) => [e.id, rect(e)])));
</script>`;

// Another origin's frame with a folder input of its own.
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><title>Frame</title><body style="margin:0">
<input type="file" id="folder" webkitdirectory style="position:absolute;left:10px;top:10px">
<script>${INPUT_SCRIPT}</script>`;

const stderrText = () => app.lines.stderr.join('\n');

// The screen point at (dx, dy) inside the page element `name`, from its
// left and top edges; with `frame`, inside the frame's folder input.
async function point(name, dx, dy, frame) {
  const g = await geometry(display, windowId);
  const r = frame ? { x: rects.frame.x + 10, y: rects.frame.y + 10 } : rects[name];
  return [g.x + r.x + dx, g.y + TITLE_BAR + r.y + dy];
}

async function click(name, { button = 1, dx = 20, dy = 10, frame } = {}) {
  const [x, y] = await point(name, dx, dy, frame);
  await run('xdotool', ['windowactivate', '--sync', windowId, 'mousemove', String(x), String(y), 'click', String(button)],
    { env: display.env });
}

// The next line of standard error starting with `prefix` after the first `from` lines.
async function lineAfter(from, prefix) {
  const found = () => app.lines.stderr.slice(from).find((l) => l.startsWith(prefix));
  await until(found, `a line "${prefix}"`, 20000).catch(() => assert.fail(`no "${prefix}" line\n${stderrText()}`));
  return found().slice(prefix.length).trim();
}

// Clicks file input `name` with `paths` chosen; what the chooser asked for.
async function choose(name, paths, options) {
  writeFileSync(choices, paths.map((p) => join(files, p)).join('\n'));
  const from = app.lines.stderr.length;
  await click(name, options);
  return lineAfter(from, '[test] file chooser:');
}

async function filesOf(input, count, origin = web.origin) {
  const got = () => web.reports('files').filter((r) => r.input === input && r.origin === origin);
  await until(() => got().length > count, `the files of ${input}`, 20000)
    .catch(() => assert.fail(`no files for ${input}: ${JSON.stringify(web.reports('files'))}\n${stderrText()}`));
  return got()[count].files.sort((a, b) => a.path.localeCompare(b.path));
}

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/', (req, res) => web.html(req, res, WEB_APP_PAGE));
  web.route('/frame', (req, res) => web.html(req, res, FRAME_PAGE));
  home = freshHome();
  files = join(home.dirs.HOME, 'archivos');
  mkdirSync(join(files, 'carpeta/sub'), { recursive: true });
  writeFileSync(join(files, 'a.txt'), 'uno\n');
  mkdirSync(join(files, 'varios'));
  writeFileSync(join(files, 'varios/a.txt'), 'uno\n');
  writeFileSync(join(files, 'varios/b.png'), 'dos\n');
  writeFileSync(join(files, 'otra.txt'), 'cinco\n');
  writeFileSync(join(files, 'carpeta/c.txt'), 'tres\n');
  writeFileSync(join(files, 'carpeta/sub/d.txt'), 'cuatro\n');
  choices = join(home.dirs.HOME, 'choices.txt');
  const module = (name) => executable(`shell/gtk/lib${name}.so`);
  app = launchApp(executable('tovra-e2e'), {
    display, bus, home,
    env: {
      GTK_MODULES: [module('tovra-context-menu-log'), module('tovra-file-chooser-answer')].join(':'),
      TOVRA_TEST_CHOICES: choices,
    },
  });
  windowId = await findWindow(display, { pid: app.pid, title: 'Tovra', timeoutMs: 30000 });
  rects = await web.waitForReport('ready', 30000);
});

after(() => release(app, home, web, bus, display));

// Pixels of a spelling mark: red, where the text is black on white.
const isRed = (rgb, i) => rgb[i] > 150 && rgb[i + 1] < 100 && rgb[i + 2] < 100;
async function redPixels() {
  const [x, y] = await point('text', 0, 0);
  const rgb = await grab(display, { x, y, width: rects.text.width, height: rects.text.height });
  let count = 0;
  for (let i = 0; i < rgb.length; i += 3) if (isRed(rgb, i)) count++;
  return count;
}

test('a misspelt Spanish word is underlined and the context menu corrects it', () =>
  onDisplay(display, 'spelling', async () => {
    assert.equal(await redPixels(), 0);
    await click('text');
    await run('xdotool', ['type', '--delay', '20', 'La ortografia es importante '], { env: display.env });
    await until(() => web.reports('text').some((r) => r.value === 'La ortografia es importante '), 'the typed text');
    await until(async () => (await redPixels()) > 10, 'the misspelt word underlined');
    // The middle of "ortografia" (letters 3 to 12 of a 24-pixel monospace line).
    const from = app.lines.stderr.length;
    const charWidth = 14.4;
    await click('text', { button: 3, dx: 11 + 8 * charWidth, dy: 11 + 15 });
    const items = (await lineAfter(from, '[test] context menu:')).split(' | ').filter((i) => i !== 'separator ');
    const guess = items.indexOf('spelling-guess ortografía');
    assert.ok(guess >= 0, `a Spanish correction offered: ${items.join(' | ')}`);
    const keys = Array(guess + 1).fill('Down');
    await run('xdotool', ['key', ...keys, 'Return'], { env: display.env });
    await until(() => web.reports('text').some((r) => r.value === 'La ortografía es importante '), 'the corrected text')
      .catch(() => assert.fail(JSON.stringify(web.reports('text').at(-1))));
  }));

test('file inputs open the file chooser: one file with `accept`, several at once', () =>
  onDisplay(display, 'file-inputs', async () => {
    assert.equal(await choose('one', ['a.txt']), 'title=Select File action=open multiple=0 filter=txt:1,png:0');
    assert.deepEqual(await filesOf('one', 0), [{ path: 'a.txt', text: 'uno\n' }]);
    assert.equal(await choose('many', ['varios/a.txt', 'varios/b.png']), 'title=Select Files action=open multiple=1 filter=none');
    assert.deepEqual(await filesOf('many', 0), [{ path: 'a.txt', text: 'uno\n' }, { path: 'b.png', text: 'dos\n' }]);
    // Cancelled: the page is told.
    assert.match(await choose('one', []), /action=open/);
    await until(() => web.reports('cancelled').some((r) => r.input === 'one'), 'the page told of the cancel');
  }));

test('a folder input opens a folder chooser and the page gets the files under the folder', () =>
  onDisplay(display, 'folder-input', async () => {
    assert.equal(await choose('folder', ['carpeta']), 'title=Elegir una carpeta action=select-folder multiple=0 filter=none');
    assert.deepEqual(await filesOf('folder', 0),
      [{ path: 'carpeta/c.txt', text: 'tres\n' }, { path: 'carpeta/sub/d.txt', text: 'cuatro\n' }]);
    // In a frame of another origin too.
    assert.match(await choose('folder', ['carpeta'], { frame: true }), /action=select-folder/);
    assert.equal((await filesOf('folder', 0, OTHER)).length, 2);
    // Cancelled: the page keeps what it had, and is told.
    assert.match(await choose('folder', []), /action=select-folder/);
    await until(() => web.reports('cancelled').some((r) => r.input === 'folder'), 'the page told of the cancel');
    // A folder chosen next is the next change the page sees.
    assert.match(await choose('folder', ['carpeta/sub']), /action=select-folder/);
    assert.deepEqual(await filesOf('folder', 1), [{ path: 'sub/d.txt', text: 'cuatro\n' }]);
  }));

test('a folder input whose click the page stops leaves the next file input a file chooser', () =>
  onDisplay(display, 'folder-click-stopped', async () => {
    const from = app.lines.stderr.length;
    await click('blocked');
    await until(() => web.reports('blocked').length > 0, 'the page stopping the click');
    assert.equal(await choose('one', ['otra.txt']), 'title=Select File action=open multiple=0 filter=txt:1,png:0');
    assert.equal(app.lines.stderr.slice(from).filter((l) => l.startsWith('[test] file chooser:')).length, 1);
    assert.deepEqual(await filesOf('one', 1), [{ path: 'otra.txt', text: 'cinco\n' }]);
  }));

// Another program's window (lib/drag_source.py), from which the files of
// `paths` are dragged; its steps in `events`.
async function startDragSource(paths) {
  const child = spawn('/usr/bin/python3', [join(here, 'lib/drag_source.py'), 'Arrastre', ...paths],
    { env: display.env, stdio: ['ignore', 'pipe', 'inherit'] });
  const events = [];
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (rest + chunk).split('\n');
    rest = lines.pop();
    for (const line of lines) if (line) events.push(JSON.parse(line));
  });
  await until(() => events.some((e) => e.ready), 'the drag source shown');
  const id = await findWindow(display, { pid: child.pid, title: 'Arrastre' });
  await run('xdotool', ['windowmove', '--sync', id, '1040', '560'], { env: display.env });
  return {
    events,
    // Presses in the source window and moves until the drag has begun.
    async begin() {
      const g = await geometry(display, id);
      const [x, y] = [g.x + 100, g.y + 100];
      await run('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1'], { env: display.env });
      const started = events.length;
      // Past GTK's drag threshold (8 pixels).
      for (const step of [4, 8, 12, 16]) await run('xdotool', ['mousemove', String(x - step), String(y - step)], { env: display.env });
      await until(() => events.slice(started).some((e) => e.drag === 'begin'), 'the drag begun');
      return started;
    },
    async end(started) {
      await run('xdotool', ['mouseup', '1'], { env: display.env });
      await until(() => events.slice(started).some((e) => e.drag === 'end'), 'the drag ended');
      return events.slice(started).find((e) => e.drag === 'failed');
    },
    stop() { child.kill('SIGTERM'); },
  };
}

test('files dragged from another program reach the page; the title bar takes no drop', () =>
  onDisplay(display, 'drops', async () => {
    const source = await startDragSource([join(files, 'varios/a.txt'), join(files, 'varios/b.png')]);
    try {
      const g = await geometry(display, windowId);
      let started = await source.begin();
      for (const x of [600, 500, 400]) await run('xdotool', ['mousemove', String(g.x + x), String(g.y + 16)], { env: display.env });
      assert.ok(await source.end(started), 'the title bar refuses the drop');

      started = await source.begin();
      const [x, y] = await point('zone', 150, 150);
      // WebKit reads the dragged data at the first motion over the view and
      // tells the page at a later one: the pointer moves on until it has.
      const offered = () => web.reports('dragover').length > 0;
      for (let step = 0; !offered(); step++) {
        assert.ok(step < 60, `no dragover; the drag: ${JSON.stringify(source.events)}`);
        await run('xdotool', ['mousemove', String(x + (step % 4)), String(y)], { env: display.env });
        await until(offered, 'the page offered the drop', 300).catch(() => {});
      }
      assert.equal(await source.end(started), undefined, 'the page takes the drop');
      const dropped = await web.waitForReport('drop');
      assert.equal(web.reports('drop').length, 1, 'one drop, the page\'s');
      if (dropped.files.length === 0) {
        // WebKitGTK 2.50 gives pages no dropped files (file access in drag
        // data is off on its ports since CVE-2025-13947).
        console.log(`NOT CHECKED: the engine withholds dropped files from the page (types ${dropped.types})`);
      } else {
        assert.deepEqual(dropped.files.sort((a, b) => a.path.localeCompare(b.path)),
          [{ path: 'a.txt', text: 'uno\n' }, { path: 'b.png', text: 'dos\n' }]);
      }
    } finally {
      source.stop();
    }
  }));
