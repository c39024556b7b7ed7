// The web app's connection opens while the program starts, ahead of the
// connection page's ping, yet the web app is asked for nothing but the ping
// until the ping has said up; a ping that fails leaves nothing behind that
// keeps asking or connecting. A real stand-in on loopback records every
// request and connection; the engine's inspector lists the program's views.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as delay } from 'node:timers/promises';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { inspectorTargets } from './lib/inspector.mjs';
import { until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, testUrl, release } from './lib/harness.mjs';
import { freePort } from './lib/ports.mjs';

const PING = '/api/desktop/ping';
const CONNECTION_PAGE = 'tovra-app://tovra.localhost/index.html';
const TITLE_BAR_PAGE = 'tovra-app://tovra.localhost/titlebar.html';

let display, bus;

before(async () => {
  display = await startDisplay({ width: 1280, height: 800 });
  bus = await startSessionBus();
});

after(() => release(bus, display));

// A fresh stand-in whose ping answers through `answerPing(res)`, and the
// program started against it with its inspector on.
async function start(answerPing) {
  const web = await startWebApp({ port: testPort });
  web.route(PING, answerPing);
  const home = freshHome();
  const inspectorPort = await freePort();
  const app = launchApp(executable('tovra-e2e'), {
    display, bus, home, env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  });
  return { web, home, app, inspectorPort };
}

const pingUp = (req, res) => {
  res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': req.headers.origin, 'Cache-Control': 'no-store' });
  res.end('{"ok":true}');
};

test('until the ping says up the web app is asked nothing else; the connection it came on was opened ahead of it', async () => {
  // The ping's answer is held back until the test lets it go.
  let letGo;
  const held = new Promise((resolve) => { letGo = resolve; });
  const run = await start((req, res) => { held.then(() => pingUp(req, res)); });
  const { web } = run;
  try {
    await onDisplay(display, 'early-connection-held-ping', async () => {
      const ping = await web.waitForRequest(PING, 30000);
      const carrier = web.connections[ping.connection - 1];
      assert.ok(carrier, 'the ping came on a recorded connection');
      // Opened while the program started, not by the ping: the connection
      // page's process was still starting when it opened.
      assert.ok(ping.at - carrier.openedAt >= 100,
        `the ping's connection opened ${ping.at - carrier.openedAt} ms before the ping`);

      await delay(2500);
      assert.deepEqual(web.log.map((r) => `${r.method} ${r.path}`), [`GET ${PING}`],
        'nothing but the ping while its answer is out');
      assert.ok(web.connections.every((c) => c.openedAt <= ping.at),
        'no connection opened after the ping while it waits');

      letGo();
      await web.waitForRequest('/', 30000);
      const opened = web.log.findIndex((r) => r.path === '/');
      assert.deepEqual(web.log.slice(0, opened + 1).map((r) => `${r.method} ${r.path}`), [`GET ${PING}`, 'GET /']);
    });
  } finally {
    letGo();
    await release(run.app, run.home, web);
  }
});

test('a failed ping leaves no extra view and nothing that asks or connects until the next retry', async () => {
  const run = await start((req, res) => {
    res.writeHead(502, { 'Content-Type': 'text/html', 'Access-Control-Allow-Origin': req.headers.origin });
    res.end('<h1>502 Bad Gateway</h1>');
  });
  const { web, app, inspectorPort } = run;
  try {
    await onDisplay(display, 'early-connection-failed-ping', async () => {
      await web.waitForRequest(PING, 30000);
      const answeredAt = Date.now();
      const requests = web.log.length;
      let targets = [];
      await until(async () => {
        targets = (await inspectorTargets(inspectorPort)).map((t) => t.address).sort();
        return targets.includes(CONNECTION_PAGE);
      }, 'the inspector lists the connection page', 20000);

      // The automatic retry is a minute away: until then, quiet.
      await delay(3000);
      assert.deepEqual(web.log.slice(requests).map((r) => `${r.method} ${r.path}`), [], 'no request after the failed ping');
      assert.deepEqual(web.connections.filter((c) => c.openedAt > answeredAt), [], 'no connection after the failed ping');
      targets = (await inspectorTargets(inspectorPort)).map((t) => t.address).sort();
      assert.deepEqual(targets, [CONNECTION_PAGE, TITLE_BAR_PAGE], 'the title bar and the connection page, no other view');
      assert.ok(app.running(), 'the program still runs');
    });
  } finally {
    await release(app, run.home, web);
  }
});

test('the title bar\'s page starts only once the connection page has loaded, and then at once', async () => {
  const web = await startWebApp({ port: testPort });
  web.route(PING, pingUp);
  const home = freshHome();
  const app = launchApp(executable('tovra-e2e'), { display, bus, home, timeline: true });
  try {
    await onDisplay(display, 'early-connection-title-bar-after', async () => {
      await app.titleBarLoaded();
      const line = (pattern) => app.marks().find((l) => pattern.test(l));
      assert.ok(line(/^\d+ titlebar first page starts after the other page's load$/), app.marks().join('\n'));
      const at = (pattern) => Number(line(pattern).split(' ')[0]);
      const connectionLoaded = at(/^\d+ main load finished .*index\.html$/);
      const titleBarAsked = at(/^\d+ titlebar navigation asked .*titlebar\.html$/);
      assert.ok(titleBarAsked >= connectionLoaded, 'the title bar waited for the connection page');
      assert.ok(titleBarAsked - connectionLoaded < 1e9, 'and did not wait long after it');
    });
  } finally {
    await release(app, home, web);
  }
});
