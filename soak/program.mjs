// The program under soak: its first launch on the test display, its later
// launches, and which process of its tree does what. The engine's web
// processes are told apart once (stopping one for a moment and seeing
// whether the page still answers); from then on the soak knows each
// replacement, because it ends the old ones itself, so that any other
// change of the tree is a process that ended on its own.
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { launchApp } from '../tests/e2e/lib/app.mjs';
import { findWindow, until } from '../tests/e2e/lib/x11.mjs';
import { webProcesses } from '../tests/e2e/lib/web_processes.mjs';
import { nextEvent } from './wait.mjs';

function childrenRunning(parent, suffix) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) !== parent || state === 'Z') continue;
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0].endsWith(suffix)) found.push(Number(entry));
    } catch {
      // ended while the table was read
    }
  }
  return found;
}

export async function startProgram({ executable, display, bus, home, web }) {
  const app = launchApp(executable, { display, bus, home });
  const loaded = nextEvent(web.events, 'loaded', () => true, 120000, 'the web app page in the content view');
  const windowId = await findWindow(display, { pid: app.pid, title: 'Tovra', timeoutMs: 120000 });
  const first = await loaded;
  const roles = { ui: app.pid, network: null, content: null, titlebar: null };
  roles.network = (await until(() => {
    const found = childrenRunning(app.pid, '/WebKitNetworkProcess');
    return found.length === 1 && found;
  }, 'the network process', 30000))[0];

  const program = {
    app,
    windowId,
    roles,
    page: first,  // the page the content view shows: { instance, href }
    launches: 0,
    // A page round trip through the content view: resolves with its time in ms.
    async roundTrip(timeoutMs = 20000) {
      const token = `${Date.now()}-${Math.random()}`;
      const started = Date.now();
      const answered = nextEvent(web.events, 'echo', (e) => e?.echo === token, timeoutMs, 'the page to answer');
      web.send({ echo: token });
      await answered;
      return Date.now() - started;
    },
    webProcesses: () => webProcesses(app.pid),
    networkProcesses: () => childrenRunning(app.pid, '/WebKitNetworkProcess'),
    // A later launch, which must hand over and end with status 0.
    async launchLater(args = []) {
      program.launches += 1;
      const later = launchApp(executable, { display, bus, home, args });
      const result = await Promise.race([later.exited, delay(30000).then(() => 'still running after 30 s')]);
      if (result?.code !== 0) await later.stop();
      if (result?.code !== 0 || later.lines.stderr.length || later.lines.stdout.length)
        throw new Error(`a later launch ${JSON.stringify(args)} ended with ${JSON.stringify(result)}: ` +
          `${[...later.lines.stderr, ...later.lines.stdout].join('\n')}`);
    },
    // The replacement of a web process the soak ended.
    async replacement(ended, other) {
      return until(() => {
        const others = webProcesses(app.pid).filter((pid) => pid !== other);
        return others.length === 1 && others[0] !== ended && others[0];
      }, 'a new web process', 60000);
    },
  };

  // Which web process draws which view: stopped, the content view's process
  // keeps its page from answering.
  const pids = await until(() => { const p = webProcesses(app.pid); return p.length === 2 && p; }, 'two web processes', 60000);
  for (const pid of pids) {
    process.kill(pid, 'SIGSTOP');
    let answered;
    try {
      answered = await program.roundTrip(3000).then(() => true, () => false);
    } finally {
      process.kill(pid, 'SIGCONT');
    }
    if (!answered) {
      roles.content = pid;
      roles.titlebar = pids.find((p) => p !== pid);
      break;
    }
  }
  if (!roles.content) throw new Error('the page answers whichever web process is stopped');
  // The round trip that waited for the stopped process arrives now.
  await delay(500);
  return program;
}
