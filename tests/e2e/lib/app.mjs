// Launches an executable of the project on a test display with a fresh home
// (HOME and the XDG folders) and a given session bus, and follows its output.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'tovra-home-'));
  const dirs = {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  // Best effort: a helper process of the engine that outlives the test may
  // still be writing there.
  const remove = () => {
    try { rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }); } catch {}
  };
  return { dirs, remove };
}

let launches = 0;

// `display` from startDisplay (or null: no X display), `bus` from startSessionBus (or null: no bus).
// With `timeline`, the program writes its start-up marks to a file of the
// home ("<monotonic ns> <name>" a line), which `marks()` reads.
export function launchApp(executable, { display, bus, home, args = [], env = {}, cwd, timeline = false } = {}) {
  const marksFile = timeline ? join(home.dirs.HOME, `timeline-${++launches}`) : null;
  const childEnv = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    ...home.dirs,
    DISPLAY: display?.display,  // none on Wayland
    // No accessibility bus and no portals: the test bus activates nothing.
    NO_AT_BRIDGE: '1',
    GTK_USE_PORTAL: '0',
    ...(bus ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : { DBUS_SESSION_BUS_ADDRESS: 'disabled:' }),
    ...(marksFile ? { TOVRA_TIMELINE: marksFile } : {}),
    ...env,
  };
  // A process group of its own, so that stopping it stops the engine's
  // helper processes too.
  const child = spawn(executable, args, {
    env: childEnv, cwd: cwd || home.dirs.HOME, stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
  const lines = { stdout: [], stderr: [] };
  for (const stream of ['stdout', 'stderr']) {
    let rest = '';
    child[stream].setEncoding('utf8');
    child[stream].on('data', (chunk) => {
      rest += chunk;
      const parts = rest.split('\n');
      rest = parts.pop();
      lines[stream].push(...parts);
    });
  }
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
  });
  return {
    pid: child.pid,
    lines,
    exited,
    running: () => child.exitCode === null && child.signalCode === null,
    // The first line of `stream` matching `pattern`, waiting for it.
    async waitForLine(pattern, { stream = 'stdout', timeoutMs = 20000, from = 0 } = {}) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        const found = lines[stream].slice(from).find((line) => pattern.test(line));
        if (found !== undefined) return found;
        if (child.exitCode !== null) break;
        await delay(50);
      }
      throw new Error(`no ${stream} line matching ${pattern}; got:\n${lines[stream].join('\n')}`);
    },
    marks: () => (marksFile && existsSync(marksFile) ? readFileSync(marksFile, 'utf8').split('\n').filter(Boolean) : []),
    // The title bar's page starts once the connection page has loaded, and
    // may come after the web app's page: its buttons answer once it has
    // loaded (needs `timeline`).
    async titleBarLoaded({ timeoutMs = 30000 } = {}) {
      const end = Date.now() + timeoutMs;
      while (Date.now() < end) {
        if (this.marks().some((line) => /^\d+ titlebar load finished /.test(line))) return;
        await delay(100);
      }
      throw new Error(`the title bar page did not load; the marks:\n${this.marks().join('\n')}`);
    },
    async stop() {
      const signalGroup = (signal) => { try { process.kill(-child.pid, signal); } catch {} };
      if (child.exitCode === null && child.signalCode === null) {
        signalGroup('SIGTERM');
        const timer = setTimeout(() => signalGroup('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
      signalGroup('SIGKILL');  // helpers left behind by a process that ended on its own
    },
  };
}
