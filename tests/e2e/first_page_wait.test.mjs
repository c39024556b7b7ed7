// A view whose first page waits for another view's (as the title bar's
// waits for the connection page) on the GTK backend, through the probe: the
// first view's page holds an image that the stand-in answers only when told,
// so its load lasts as long as the case needs. The waiting page comes
// whatever becomes of that load, and never to a view whose window has gone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay } from './lib/display.mjs';
import { startSessionBus } from './lib/session.mjs';
import { startWebApp } from './lib/webapp.mjs';
import { freshHome, launchApp } from './lib/app.mjs';
import { webProcesses } from './lib/web_processes.mjs';
import { until } from './lib/x11.mjs';
import { executable, onDisplay, testPort, release } from './lib/harness.mjs';

const probe = executable('shell/gtk/tovra-gtk-probe');
let display, bus, web;
const held = [];

before(async () => {
  display = await startDisplay({ width: 1024, height: 768 });
  bus = await startSessionBus();
  web = await startWebApp({ port: testPort });
  web.route('/held', (req, res) => held.push(res));
});
after(() => release(web, bus, display));

function answerHeld() {
  for (const res of held.splice(0)) {
    res.writeHead(204);
    res.end();
  }
}

// What is done while the first view's page loads, and what the second
// view's first page then starts after (null: it must not start).
const cases = [
  { name: 'the load ends', act: () => answerHeld(), after: "the other page's load" },
  { name: 'the web process ends', act: (app) => process.kill(webProcesses(app.pid)[0], 'SIGKILL'),
    after: "the other page's web process ended" },
  { name: 'nothing happens', act: () => {}, after: 'waiting 3 s' },
  // An end signal closes the window, and both views with it.
  { name: 'the window closes', act: (app) => process.kill(app.pid, 'SIGTERM'), after: null },
];

for (const c of cases) {
  test(`a first page that waits for another view's, when ${c.name}`, async () => {
    const home = freshHome();
    const spawned = process.hrtime.bigint();  // the same monotonic clock as the marks
    const app = launchApp(probe, { display, bus, home, args: [`--follower=${web.origin}/held`], timeline: true });
    const started = () => app.marks().find((l) => / strip first page starts after /.test(l));
    try {
      await onDisplay(display, `first-page-wait-${c.name}`, async () => {
        await until(() => held.length > 0, 'the first view\'s image asked for', 20000);
        assert.equal(started(), undefined, 'the second view waits while the first view\'s page loads');
        assert.equal(webProcesses(app.pid).length, 1, 'and has no web process yet');
        c.act(app);
        if (c.after === null) {
          assert.deepEqual(await app.exited, { code: 0, signal: null }, app.lines.stderr.join('\n'));
          assert.equal(started(), undefined);
          assert.deepEqual(app.lines.stderr.filter((l) => /CRITICAL|WARNING \*\*/.test(l)), []);
          return;
        }
        const line = await until(started, 'the second view\'s first page started', 20000);
        assert.ok(line.endsWith(` after ${c.after}`), line);
        await app.waitForLine(/^strip page-load ok$/);
        if (c.after === 'waiting 3 s') assert.ok(BigInt(line.split(' ')[0]) - spawned >= 3_000_000_000n, line);
      });
    } finally {
      await app.stop();
      answerHeld();
      home.remove();
    }
  });
}
