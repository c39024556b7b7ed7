// The pointer on a test display, pressed the way a person presses: held
// about 0.1 s, since a quicker press can lose the race with the window
// manager's move, and double presses far enough from any earlier pair not
// to count as a triple.
import { setTimeout as delay } from 'node:timers/promises';
import { run } from './process.mjs';

export const xdotool = (display, ...args) => run('xdotool', args, { env: display.env });

export async function press(display, x, y) {
  await xdotool(display, 'mousemove', String(x), String(y));
  await delay(150);
  await xdotool(display, 'mousedown', '1');
  await delay(100);
  await xdotool(display, 'mouseup', '1');
}

// In one xdotool run: on a busy machine separate runs can leave more than
// the double-press time between the presses.
export async function doublePress(display, x, y) {
  await xdotool(display, 'mousemove', String(x), String(y));
  await delay(150);
  await xdotool(display, 'mousedown', '1', 'sleep', '0.1', 'mouseup', '1', 'sleep', '0.06',
    'mousedown', '1', 'sleep', '0.1', 'mouseup', '1');
}

// Presses at (x, y), moves by (dx, dy) in six steps and releases, all in one
// xdotool run, so that the pointer is well on its way before the page has
// asked for a window move: the move starts from the press, and the grabbed
// spot ends under the pointer. The button stays down `holdMs` at the end:
// the page's request for the move must come while it is down.
export async function dragInOneRun(display, x, y, dx, dy, { holdMs = 200 } = {}) {
  await xdotool(display, 'mousemove', String(x), String(y));
  await delay(150);
  const steps = [];
  for (let step = 1; step <= 6; step++) {
    steps.push('mousemove', String(x + Math.round((step * dx) / 6)), String(y + Math.round((step * dy) / 6)),
      'sleep', '0.03');
  }
  await xdotool(display, 'mousedown', '1', 'mousemove', String(x + Math.sign(dx) * 10), String(y + Math.sign(dy) * 5),
    ...steps, 'sleep', String(holdMs / 1000), 'mouseup', '1');
}
