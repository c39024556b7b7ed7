// The timeline's reading: the marks file against the spawn, the pages' load
// report, rows named by what their address is, and the table's median and
// typical run; the watch over a program's processes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { parseTimeline, rowNames, timelineTable, watchProcesses } from '../timeline.mjs';
import { readLoadReport } from '../stand_in.mjs';

test('marks are read in ms since the spawn, and broken lines are skipped', () => {
  const text = '1002500000 main entered\n\ngarbage line\n1250000000 main load committed tovra-app://tovra.localhost/index.html\n';
  assert.deepEqual(parseTimeline(text, 1000000000n), [
    { name: 'main entered', ms: 2.5 },
    { name: 'main load committed tovra-app://tovra.localhost/index.html', ms: 250 },
  ]);
});

test('the load report moves the pages\' wall-clock times to the bench clock', () => {
  const body = JSON.stringify({ loaded: 5000, marks: [['main page load event http://h/', 4900], ['bad'], [3, 4000]] });
  assert.deepEqual(readLoadReport(body, 1000), { loaded: 4000, marks: [{ name: 'main page load event http://h/', at: 3900 }] });
  assert.deepEqual(readLoadReport('not json', 1000), { loaded: null, marks: [] });
});

test('rows name the kind of address and number repeated marks', () => {
  const rows = rowNames([
    'view created titlebar', 'titlebar load committed floor://titlebar/',
    'main load committed tovra-app://tovra.localhost/index.html', 'main load committed http://127.0.0.1:1/start',
    'main page fetch started http://127.0.0.1:1/api/desktop/ping', 'main load committed https://app.tovra.test/',
    'web process launching', 'web process launching',
  ].map((name, ms) => ({ name, ms })));
  assert.deepEqual(rows.map((r) => r.row), [
    'view created titlebar', 'titlebar load committed (title bar page)',
    'main load committed (connection page)', 'main load committed (start page)',
    'main page fetch started (ping)', 'main load committed (web app)',
    'web process launching', 'web process launching #2',
  ]);
});

test('the table gives each mark\'s median, the step from the one before, the typical run and the slowest', () => {
  const run = (loaded, ready, extra = []) => ({ loaded, marks: [{ row: 'toolkit ready', ms: ready }, ...extra] });
  const table = timelineTable([
    run(900, 40, [{ row: 'window drawn', ms: 100 }]),
    run(1000, 50, [{ row: 'main entered', ms: 2 }, { row: 'window drawn', ms: 310 }]),
    run(1300, 90, [{ row: 'window drawn', ms: 300 }]),
  ]).split('\n');
  assert.equal(table[0], '| mark | median | + | typical run | slowest run (1.30× the median) |');
  assert.deepEqual(table.slice(2), [
    '| main entered (in 1 of 3 runs) | 2 | 2 | 2 | – |',
    '| toolkit ready | 50 | 48 | 50 | 90 |',
    '| window drawn | 300 | 250 | 310 | 300 |',
  ]);
});

test('the process watch sees helpers start and end, including grandchildren', async () => {
  // cat ends when its input closes; sleep, a grandchild, runs on.
  // (A job started with & reads /dev/null unless told otherwise.)
  const root = spawn('sh', ['-c', 'exec 3<&0; cat <&3 >/dev/null & sh -c "sleep 30; :" & wait'],
    { stdio: ['pipe', 'ignore', 'ignore'], detached: true });
  try {
    const watch = watchProcesses(root.pid, () => 0);
    const until = async (done) => {
      for (let i = 0; i < 500 && !done(); i++) {
        watch.poll();
        await sleep(10);
      }
      assert.ok(done(), 'the watch never saw it');
    };
    const names = () => watch.marks().map((m) => m.name);
    await until(() => names().includes('process started cat') && names().includes('process started sleep'));
    assert.ok(!names().some((n) => n.startsWith('process ended')));
    root.stdin.end();
    await until(() => names().includes('process ended cat'));
    assert.ok(!names().includes('process ended sleep'));
  } finally {
    const exited = once(root, 'exit');
    process.kill(-root.pid, 'SIGKILL');
    await exited;
  }
});
