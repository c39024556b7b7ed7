// A Wayland compositor for the end-to-end tests: weston, either headless (no
// X server anywhere) or nested in an X display, where its output is an X
// window, so that xdotool can drive its pointer and `import` can read its
// pixels. The program under test reaches it through WAYLAND_DISPLAY alone.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { geometry } from './x11.mjs';
import { run } from './process.mjs';

// Painted behind every window, so that a window's pixels stand out.
export const BACKGROUND = { rgb: [255, 0, 255], argb: '0xffff00ff' };

// No panel, no screen lock, a plain background: the whole output is the
// windows' and the background's.
const CONFIG = `[core]
idle-time=0
[shell]
panel-position=none
locking=false
background-color=${BACKGROUND.argb}
animation=none
close-animation=none
startup-animation=none
focus-animation=none
`;

async function waitFor(check, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await delay(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// backend: 'headless', or 'x11' with `display` from startDisplay. The output
// is width × height.
export async function startWeston({ backend = 'headless', display, width = 1280, height = 800 } = {}) {
  // weston wants a runtime folder of its own, private to the user.
  const runtime = mkdtempSync(join(tmpdir(), 'tovra-wayland-'));
  const socket = 'wayland-tovra';
  const config = join(runtime, 'weston.ini');
  const log = join(runtime, 'weston.log');
  writeFileSync(config, CONFIG);
  const args = [`--backend=${backend}-backend.so`, `--socket=${socket}`, `--config=${config}`, `--log=${log}`,
    `--width=${width}`, `--height=${height}`, '--use-pixman'];
  const env = { PATH: process.env.PATH, HOME: runtime, XDG_RUNTIME_DIR: runtime, LANG: 'C.UTF-8' };
  if (backend === 'x11') env.DISPLAY = display.display;
  const weston = spawn('weston', args, { env, stdio: 'ignore' });
  const exited = new Promise((resolve) => weston.once('exit', resolve));
  const path = join(runtime, socket);
  const stop = async () => {
    if (weston.exitCode === null && weston.signalCode === null) {
      weston.kill('SIGTERM');
      const timer = setTimeout(() => weston.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    }
    rmSync(runtime, { recursive: true, force: true });
  };
  let output;
  try {
    // The socket is there before the shell is: wait for the shell's own
    // client, which paints the background, to have started.
    await waitFor(() => weston.exitCode === null && existsSync(path) && existsSync(log) &&
      readFileSync(log, 'utf8').includes('weston-desktop-shell'), 'weston and its shell');
    // Nested, where the output sits on the X screen, to turn output
    // coordinates into screen coordinates.
    if (backend === 'x11') {
      let id;
      await waitFor(async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--class', '^Weston Compositor$'],
          { env: display.env });
        id = stdout.split('\n').find(Boolean);
        return id;
      }, "weston's output window");
      output = { id, ...(await geometry(display, id)) };
    }
  } catch (error) {
    const text = existsSync(log) ? readFileSync(log, 'utf8') : '(no log)';
    await stop();
    error.message += `\nweston's log:\n${text}`;
    throw error;
  }

  const session = {
    backend,
    width,
    height,
    // What a client needs to reach this compositor, and nothing of X.
    clientEnv: { WAYLAND_DISPLAY: path, GDK_BACKEND: 'wayland', DISPLAY: undefined },
    log: () => (existsSync(log) ? readFileSync(log, 'utf8') : ''),
    stop,
    output,
  };
  if (backend === 'x11') {
    const pointer = (...a) => run('xdotool', a, { env: display.env });
    // A press held about as long as a person's, at (x, y) of the output.
    session.press = async (x, y) => {
      await pointer('mousemove', String(session.output.x + x), String(session.output.y + y));
      await delay(150);
      await pointer('mousedown', '1');
      await delay(100);
      await pointer('mouseup', '1');
    };
    // The bounding box, in output coordinates, of the output's pixels of
    // colour [r, g, b]; null when there are none.
    session.boxOf = async (rgb) => {
      const dir = mkdtempSync(join(tmpdir(), 'tovra-grab-'));
      try {
        const file = join(dir, 'grab.rgb');
        const { code, stderr } = await run('import', ['-window', session.output.id, '-depth', '8', `rgb:${file}`],
          { env: display.env });
        if (code !== 0) throw new Error(`import: ${stderr}`);
        const bytes = readFileSync(file);
        let top = Infinity, left = Infinity, bottom = -1, right = -1;
        for (let y = 0; y < session.output.height; y++) {
          for (let x = 0; x < session.output.width; x++) {
            const i = (y * session.output.width + x) * 3;
            if (bytes[i] !== rgb[0] || bytes[i + 1] !== rgb[1] || bytes[i + 2] !== rgb[2]) continue;
            top = Math.min(top, y); bottom = Math.max(bottom, y);
            left = Math.min(left, x); right = Math.max(right, x);
          }
        }
        return bottom < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    };
  }
  return session;
}
