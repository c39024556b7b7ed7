// The GTK backend on its own, through a small probe program: the command
// bridge and its frame boundary, navigation and new-window hooks, the load
// failures WebKit reports and how they are classified, and the instance guard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { chmodSync, existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { run } from './lib/process.mjs';
import { findWindow, geometry, key, pixel, until } from './lib/x11.mjs';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { webProcesses } from './lib/web_processes.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';

const probe = executable('shell/gtk/tovra-gtk-probe');
let display, bus, web;

before(async () => {
  display = await startDisplay({ width: 1024, height: 768 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
});
after(() => release(web, bus, display));

async function withProbe(name, args, body, { withBus = true, prepare } = {}) {
  const home = freshHome();
  if (prepare) prepare(home);
  const app = launchApp(probe, { display, bus: withBus ? bus : null, home, args });
  try {
    return await onDisplay(display, name, () => body(app));
  } finally {
    await app.stop();
    home.remove();
  }
}

// A page that calls the bridge from the top frame and holds a frame of
// another origin that tries to reach it.
function bridgePages() {
  const other = `http://localhost:${testPort}`;
  web.route('/bridge', (req, res) => web.html(req, res, `<!doctype html><title>bridge</title>
<iframe src="${other}/bridge-frame"></iframe>
<script>
(async () => {
  const result = { handlerInPageWorld: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovraIpc) };
  try { result.whoami = await window.__TOVRA_IPC__.invoke('whoami', { n: 1, s: 'é"' }); } catch (e) { result.whoamiError = String(e); }
  try { await window.__TOVRA_IPC__.invoke('nope'); result.nope = 'resolved'; } catch (e) { result.nope = e instanceof Error ? e.message : 'not an Error: ' + e; }
  try { window.__TOVRA_IPC__ = null; } catch (e) {}
  result.replaceable = window.__TOVRA_IPC__ === null;
  fetch('/report/bridge', { method: 'POST', body: JSON.stringify(result) });
})();
</script>`));
  web.route('/bridge-frame', (req, res) => web.html(req, res, `<!doctype html><title>frame</title><script>
(async () => {
  const result = { ipc: typeof window.__TOVRA_IPC__ };
  try { result.parentIpc = typeof parent.__TOVRA_IPC__; } catch (e) { result.parentIpc = e.name; }
  try { parent.document.dispatchEvent(new CustomEvent('tovra-ipc-request', { detail: '{"id":1,"cmd":"whoami"}' })); result.parentEvent = 'sent'; }
  catch (e) { result.parentEvent = e.name; }
  result.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovraIpc);
  fetch('/report/bridge-frame', { method: 'POST', body: JSON.stringify(result) });
})();
</script>`));
}

test('the command bridge answers the top frame and nobody else', async () => {
  bridgePages();
  await withProbe('bridge', [`${web.origin}/bridge`], async (app) => {
    const top = await web.waitForReport('bridge');
    assert.deepEqual(top.whoami, {
      window: 'main', view: 'main', page: `${web.origin}/bridge`, main: true, args: { n: 1, s: 'é"' },
    });
    assert.equal(top.nope, 'refused: nope', 'a refused command rejects with its text');
    assert.equal(top.handlerInPageWorld, 'undefined', 'the native handler lives outside the page world');
    assert.equal(top.replaceable, false);

    const frame = await web.waitForReport('bridge-frame');
    assert.equal(frame.ipc, 'undefined');
    assert.equal(frame.parentIpc, 'SecurityError');
    assert.equal(frame.parentEvent, 'SecurityError');
    assert.equal(frame.handler, 'undefined');
    // Only the top frame's two calls reached the program.
    assert.equal(app.lines.stdout.filter((l) => l.startsWith('navigation ')).length >= 1, true);
  });
});

test('navigations of child frames do not reach the navigation hook; new windows are refused', async () => {
  web.route('/nav', (req, res) => web.html(req, res, `<!doctype html><title>nav</title>
<iframe src="http://localhost:${testPort}/frame-target"></iframe>
<script>setTimeout(() => { window.open('${web.origin}/popup'); fetch('/report/nav', { method: 'POST', body: '{}' }); }, 300);</script>`));
  web.route('/frame-target', (req, res) => web.html(req, res, '<title>frame</title>'));
  await withProbe('navigation', [`${web.origin}/nav`], async (app) => {
    await web.waitForRequest('/frame-target');
    await web.waitForReport('nav');
    await app.waitForLine(/^page-load ok/);
    const navigations = app.lines.stdout.filter((l) => l.startsWith('navigation '));
    assert.ok(navigations.includes(`navigation ${web.origin}/nav`));
    assert.ok(!navigations.some((l) => l.includes('frame-target')), navigations.join('\n'));
    // window.open without a gesture is stopped by WebKit's pop-up blocker
    // before it becomes a request; no page was fetched for it either way.
    assert.ok(!web.log.some((r) => r.path === '/popup'));
  });
});

test('a top-level navigation the hook refuses leaves the view where it was', async () => {
  web.route('/go-elsewhere', (req, res) => web.html(req, res,
    `<title>go</title><script>setTimeout(() => { location.href = '${web.origin}/blocked'; }, 500);</script>`));
  web.route('/blocked', (req, res) => web.html(req, res,
    `<title>blocked</title><script>fetch('/report/blocked-loaded', { method: 'POST', body: '{}' });</script>`));
  await withProbe('refused-navigation', [`${web.origin}/go-elsewhere`], async (app) => {
    await app.waitForLine(new RegExp(`^navigation ${web.origin}/blocked$`));
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(web.reports('blocked-loaded'), []);
  });
});

test('a top-level navigation that fails before any response still reaches the hook', async () => {
  // As for an outside address while offline: the hook decides when the load fails.
  const unreachable = `http://127.0.0.1:${await closedPort()}/blocked`;
  web.route('/go-unreachable', (req, res) => web.html(req, res,
    `<title>go</title><script>setTimeout(() => { location.href = '${unreachable}'; }, 500);</script>`));
  await withProbe('refused-unreachable', [`${web.origin}/go-unreachable`], async (app) => {
    await app.waitForLine(/^page-load ok$/);
    await app.waitForLine(new RegExp(`^navigation ${unreachable}$`));
    await delay(1000);
    const after = app.lines.stdout.slice(app.lines.stdout.indexOf(`navigation ${unreachable}`));
    assert.deepEqual(after, [`navigation ${unreachable}`], 'refused: no failure and no error page');
  });
});

test('a clicked link to a new window reaches the new-window hook and opens nothing', async () => {
  web.route('/links', (req, res) => web.html(req, res, `<title>links</title>
<style>html, body { margin: 0; } a { display: block; width: 100vw; height: 100vh; }</style>
<a href="${web.origin}/popup" target="_blank">new window</a>`));
  await withProbe('new-window', [`${web.origin}/links`], async (app) => {
    await app.waitForLine(/^page-load ok$/);
    const id = await findWindow(display, { pid: app.pid, title: 'Probe' });
    const { x, y } = await geometry(display, id);
    await run('xdotool', ['mousemove', String(x + 200), String(y + 200)], { env: display.env });
    await delay(200);
    await run('xdotool', ['click', '1'], { env: display.env });
    await app.waitForLine(new RegExp(`^new-window ${web.origin}/popup$`));
    await delay(500);
    assert.ok(!web.log.some((r) => r.path === '/popup'), 'no page was fetched for it');
    assert.ok(!app.lines.stdout.includes(`navigation ${web.origin}/popup`), 'the view stayed where it was');
  });
});

test('a window and its view show their own colours until a page paints; a page without one is drawn on white', async () => {
  // With --background the probe's window is #203040 and its view, 100 pixels
  // down, #406080. A page that never arrives leaves both on show; a page
  // without a background of its own (a proxy's error page) gets white, as in
  // a browser, so that its black text stays readable.
  web.route('/never', () => {});
  web.route('/bare-error', (req, res) => {
    res.writeHead(502, { 'Content-Type': 'text/html' });
    res.end('<html><body><h1>502 Bad Gateway</h1></body></html>');
  });
  for (const [path, view] of [['/never', '64,96,128'], ['/bare-error', '255,255,255']]) {
    await withProbe(`background${path}`, [`${web.origin}${path}`, '--background'], async (app) => {
      const id = await findWindow(display, { pid: app.pid, title: 'Probe' });
      const g = await geometry(display, id);
      const colours = async () => `${await pixel(display, g.x + 400, g.y + 50)} ${await pixel(display, g.x + 400, g.y + 400)}`;
      let seen;
      await until(async () => (seen = await colours()) === `32,48,64 ${view}`, `window and view colours for ${path}`, 20000)
        .catch((error) => { throw new Error(`${error.message}: ${seen}`); });
    });
  }
});

// The modes of everything under `folder` that grant group or other access,
// links left out, as "path mode" lines.
function sharedEntries(folder) {
  const shared = [];
  for (const name of readdirSync(folder, { recursive: true })) {
    const mode = lstatSync(join(folder, name));
    if (!mode.isSymbolicLink() && (mode.mode & 0o077) !== 0) shared.push(`${name} ${(mode.mode & 0o777).toString(8)}`);
  }
  return shared;
}

const umaskOf = (pid) => readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Umask:\s*(\d+)$/m)[1];

test('cookies outlive the program, in a store named after the identifier; the engine\'s files are the user\'s alone', async () => {
  web.route('/set-cookie', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html', 'Set-Cookie': 'session=kept; Max-Age=3600; Path=/' });
    res.end(`<title>set</title><script>fetch('/report/cookie-set', { method: 'POST', body: '{}' });</script>`);
  });
  web.route('/check-cookie', (req, res) => web.html(req, res, '<title>check</title>'));
  const home = freshHome();
  const data = join(home.dirs.XDG_DATA_HOME, 'com.tovra.probe');
  const cache = join(home.dirs.XDG_CACHE_HOME, 'com.tovra.probe');
  // What a run before this one left, with the usual umask's modes.
  mkdirSync(join(data, 'storage'), { recursive: true, mode: 0o755 });
  writeFileSync(join(data, 'storage', 'earlier.sqlite'), 'x', { mode: 0o644 });
  chmodSync(data, 0o755);
  try {
    const first = launchApp(probe, { display, bus: null, home, args: [`${web.origin}/set-cookie`] });
    await onDisplay(display, 'cookie-set', async () => {
      await web.waitForReport('cookie-set');
      // The program's own umask, which the programs it starts inherit, is the
      // one it was given.
      assert.equal(umaskOf(first.pid), umaskOf(process.pid));
      const id = await findWindow(display, { pid: first.pid, title: 'Probe' });
      await key(display, id, 'alt+F4');
      assert.deepEqual(await first.exited, { code: 0, signal: null });
    });
    await first.stop();
    assert.ok(existsSync(join(data, 'cookies.sqlite')));
    assert.deepEqual([...sharedEntries(data), ...sharedEntries(cache)], [], 'no group or other access');
    assert.equal(statSync(data).mode & 0o777, 0o700);
    const second = launchApp(probe, { display, bus: null, home, args: [`${web.origin}/check-cookie`] });
    try {
      const request = await web.waitForRequest('/check-cookie');
      assert.equal(request.headers.cookie, 'session=kept');
    } finally {
      await second.stop();
    }
  } finally {
    home.remove();
  }
});

// A port on which nothing listens.
async function closedPort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// An https server whose certificate nobody trusts.
async function untrustedServer() {
  const dir = mkdtempSync(join(tmpdir(), 'tovra-tls-'));
  const key = join(dir, 'key.pem'), cert = join(dir, 'cert.pem');
  const made = await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
    '-days', '2', '-subj', '/CN=127.0.0.1'], { timeout: 60000 });
  assert.equal(made.code, 0, made.stderr);
  const server = https.createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => res.end('hi'));
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { port: server.address().port, close: () => { server.close(); rmSync(dir, { recursive: true, force: true }); } };
}

test('load failures are classified by kind', async (t) => {
  web.route('/reset', (req) => req.socket.resetAndDestroy());
  web.route('/hang-up', (req) => req.socket.destroy());
  const tls = await untrustedServer();
  t.after(() => tls.close());
  const cases = [
    { name: 'untrusted certificate', address: `https://127.0.0.1:${tls.port}/`, kind: 'certificate' },
    { name: 'refused', address: `http://127.0.0.1:${await closedPort()}/page#part`, kind: 'cannot_connect' },
    { name: 'reset', address: `${web.origin}/reset`, kind: 'connection_reset' },
    { name: 'closed without an answer', address: `${web.origin}/hang-up`, kind: 'connection_aborted' },
    { name: 'unresolvable', address: 'http://no-such-host.invalid/', kind: 'host_name_not_resolved' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => withProbe(`load-${c.name}`, [c.address], async (app) => {
      const line = await app.waitForLine(/^load-failed /, { timeoutMs: 30000 });
      const [, kind, uri] = line.split(' ');
      assert.equal(kind, c.kind, line);
      assert.equal(uri, c.address, 'the failing address is reported as loaded, fragment included');
      // WebKit's own error page follows; its load is no load of the program's.
      await delay(1500);
      const after = app.lines.stdout.slice(app.lines.stdout.indexOf(line));
      assert.ok(!after.includes('page-load ok'), after.join('\n'));
    }));
  }
});

test('a second launch hands its arguments to the first and ends with status 0', async () => {
  await withProbe('single-instance', [], async (first) => {
    await first.waitForLine(/^ready$/);
    const home = freshHome();
    try {
      const second = launchApp(probe, { display, bus, home, args: ['tovra://auth?code=1', 'x y'], cwd: '/tmp' });
      const { code } = await second.exited;
      assert.equal(code, 0);
      assert.ok(!second.lines.stdout.includes('ready'), 'the second launch set nothing up');
      const line = await first.waitForLine(/^handoff /);
      assert.match(line, /^handoff \S*tovra-gtk-probe tovra:\/\/auth\?code=1 x y cwd=\/tmp$/);
    } finally {
      home.remove();
    }
  });
});

test('a second launch\'s arguments arrive byte for byte, GLib\'s options and empty ones included', async () => {
  await withProbe('arguments-as-given', [], async (first) => {
    await first.waitForLine(/^ready$/);
    const home = freshHome();
    try {
      // Through bash, for the byte 0xFF that a JavaScript string cannot pass on.
      const args = ['-c', 'exec "$0" --gapplication-service "" -- "$(printf "\\377")" --help "x y"', probe];
      const second = launchApp('bash', { display, bus, home, args });
      assert.deepEqual(await second.exited, { code: 0, signal: null }, second.lines.stderr.join('\n'));
      const line = await first.waitForLine(/^handoff-bytes /);
      const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
      assert.deepEqual(line.slice('handoff-bytes '.length).split(','),
        [hex(probe), hex('--gapplication-service'), '', hex('--'), 'ff', hex('--help'), hex('x y')]);
    } finally {
      home.remove();
    }
  });
});

test('a failing setup step ends the process with its error and a non-zero status', async () => {
  await withProbe('failing-setup', ['--fail-setup'], async (app) => {
    const { code } = await app.exited;
    assert.notEqual(code, 0);
    assert.ok(app.lines.stderr.some((l) => l.includes('asked to fail after creating its window')), app.lines.stderr.join('\n'));
  });
});

test('an end signal during the setup step ends the program once the step has returned', async () => {
  await withProbe('end-signal-in-setup', ['--end-signal-in-setup'], async (app) => {
    const result = await Promise.race([app.exited, delay(20000).then(() => 'still running')]);
    assert.deepEqual(result, { code: 0, signal: null }, app.lines.stderr.join('\n'));
    // The view was made, then the window closed as on a close request.
    assert.deepEqual(app.lines.stdout.filter((l) => /^(setup-goes-on|ready|close-requested)$/.test(l)),
      ['setup-goes-on', 'ready', 'close-requested']);
  });
});

test('the end of a view\'s web process is reported with its page, secret while that came from a secret address', async (t) => {
  // The secret address redirects; its page may move on to another page.
  web.route('/secret-start', (req, res, url) => {
    res.writeHead(302, { Location: `/landing${url.search}`, 'Cache-Control': 'no-store' });
    res.end();
  });
  web.route('/landing', (req, res, url) => web.html(req, res, `<!doctype html><title>landing</title><script>
fetch('/report/landing', { method: 'POST', body: '{}' });
if (${JSON.stringify(url.searchParams.get('then'))}) location.assign('/after');
</script>`));
  web.route('/after', (req, res) => web.html(req, res, `<!doctype html><title>after</title><script>
fetch('/report/after', { method: 'POST', body: '{}' });
</script>`));
  const cases = [
    { name: 'the redirected page of a secret address', query: '', report: 'landing', gone: `process-gone ${web.origin}/landing secret` },
    { name: 'a page that followed it', query: '?then=after', report: 'after', gone: `process-gone ${web.origin}/after` },
  ];
  for (const c of cases) {
    await t.test(c.name, () => withProbe(`process-gone-${c.report}`, [`--secret=${web.origin}/secret-start${c.query}`], async (app) => {
      const reported = web.reports(c.report).length;
      await until(() => web.reports(c.report).length > reported, `the ${c.report} page`, 20000);
      const [pid] = webProcesses(app.pid);
      assert.ok(pid, 'a web process');
      process.kill(pid, 'SIGKILL');
      assert.equal(await app.waitForLine(/^process-gone /), c.gone);
    }));
  }
});

test('without a session bus the program runs as an ordinary instance', async () => {
  await withProbe('no-bus', [], async (app) => {
    await app.waitForLine(/^ready$/);
    assert.ok(app.running());
  }, { withBus: false });
});

// Addresses full of what a command line would split or act on, and what the
// handler must receive: each as one argument, escaped.
const HOSTILE_ADDRESSES = [
  ['https://example.test/a;b?q=$(touch%20pwned)&r=`id`|x', 'https://example.test/a;b?q=$(touch%20pwned)&r=%60id%60%7Cx'],
  ['https://example.test/?a={b}^c', 'https://example.test/?a=%7Bb%7D%5Ec'],
  ['tel:1" --x "2', 'tel:1%22%20--x%20%222'],
  ['tel:123\\', 'tel:123%5C'],
  ['mailto:a@example.test?subject=hola a todos&body=<b>x</b>%',
    'mailto:a@example.test?subject=hola%20a%20todos&body=%3Cb%3Ex%3C/b%3E%25'],
  ['mailto:jos\u00e9@example.test?subject=%C3%A9', 'mailto:jos%C3%A9@example.test?subject=%C3%A9'],
];

test('the opener hands each address to the default handler of its scheme as one escaped argument', async () => {
  let record;
  const prepare = (home) => {
    record = join(home.dirs.HOME, 'opened.txt');
    const script = join(home.dirs.HOME, 'browser.sh');
    // One line per launch: how many arguments it got, then the first.
    writeFileSync(script, `#!/bin/sh\nprintf '%s %s\\n' "$#" "$1" >> '${record}'\n`);
    chmodSync(script, 0o755);
    const applications = join(home.dirs.XDG_DATA_HOME, 'applications');
    mkdirSync(applications, { recursive: true });
    const types = ['https', 'mailto', 'tel'].map((scheme) => `x-scheme-handler/${scheme}`);
    writeFileSync(join(applications, 'tovra-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=${types.join(';')};\nNoDisplay=true\n`);
    writeFileSync(join(home.dirs.XDG_CONFIG_HOME, 'mimeapps.list'),
      `[Default Applications]\n${types.map((type) => `${type}=tovra-test-browser.desktop`).join('\n')}\n`);
  };
  web.route('/open', (req, res) => web.html(req, res, `<title>open</title><script>
(async () => {
  const result = { opened: [] };
  for (const address of ${JSON.stringify(HOSTILE_ADDRESSES.map(([address]) => address))}) {
    try { result.opened.push(await window.__TOVRA_IPC__.invoke('open', address)); } catch (e) { result.opened.push('rejected: ' + e.message); }
  }
  try { result.unknown = await window.__TOVRA_IPC__.invoke('open', 'no-such-scheme:x'); } catch (e) { result.unknown = 'rejected: ' + e.message; }
  fetch('/report/open', { method: 'POST', body: JSON.stringify(result) });
})();
</script>`));
  await withProbe('opener', [`${web.origin}/open`], async () => {
    const result = await web.waitForReport('open');
    assert.deepEqual(result.opened, HOSTILE_ADDRESSES.map(() => true));
    assert.match(result.unknown, /^rejected: .+/);
    const launches = () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
    await until(() => launches().length >= HOSTILE_ADDRESSES.length, 'a launch of the handler for each address', 20000)
      .catch(() => assert.fail(`the handler was launched for:\n${launches().join('\n')}`));
    assert.deepEqual(launches().sort(), HOSTILE_ADDRESSES.map(([, escaped]) => `1 ${escaped}`).sort());
  }, { prepare });
});
