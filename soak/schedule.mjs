// What a long day brings, 100 cycles at a time: every block holds the same
// events in a different order (from the run's seed), so that the figures
// sampled after each block compare like with like.
import * as launches from './launch_actions.mjs';
import * as web from './web_actions.mjs';
import * as windows from './window_actions.mjs';
import { outage } from './outage.mjs';

export const BLOCK = 100;

// name → [how many per block, action(ctx, block)]
export const DAY = {
  'page of the web app': [28, web.navigate],
  'round trip to the page': [3, (ctx) => ctx.program.roundTrip()],
  'other site, by the page': [8, web.otherSiteByPage],
  'other site, clicked link': [6, web.otherSiteLink],
  'new-window link': [3, web.newWindowLink],
  'window.open': [5, web.windowOpen],
  download: [5, web.download],
  'sign-in round trip': [3, launches.signIn],
  'later launch': [5, launches.launchAgain],
  'later launch, stray sign-in link': [3, launches.launchWithStrayLink],
  'burst of five launches': [3, launches.launchBurst],
  'maximize or restore button': [5, windows.maximizeButton],
  'double press on the title bar': [3, windows.doublePressStrip],
  'minimize, then a launch': [4, windows.minimizeAndLaunch],
  'drag of the wordmark': [4, windows.dragWordmark],
  'move by the window manager': [3, windows.moveByWindowManager],
  'resize by the window manager': [4, windows.resizeByWindowManager],
  'content view process ended': [2, web.endContentProcess],
  'title bar process ended': [2, web.endTitleBarProcess],
  // Refused or a hanging page in turn; every tenth waits for the automatic retry.
  'web app down and back': [1, (ctx, block) => outage(ctx, { hangingPage: block % 2 === 1, automatic: block % 10 === 5 })],
};

const total = Object.values(DAY).reduce((sum, [count]) => sum + count, 0);
if (total !== BLOCK) throw new Error(`the day's block holds ${total} cycles, not ${BLOCK}`);

// A small seeded generator (mulberry32), so that a run can be repeated.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The names of one block's cycles, shuffled.
export function blockOrder(random) {
  const names = Object.entries(DAY).flatMap(([name, [count]]) => Array(count).fill(name));
  for (let i = names.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [names[i], names[j]] = [names[j], names[i]];
  }
  return names;
}
