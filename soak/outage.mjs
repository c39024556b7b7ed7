// The web app goes away and comes back. Either the user clicks on while
// nothing listens (the connection is refused), or the page the user opens
// hangs until its connection dies: the page-load watcher brings the
// connection page. The web app stays down a moment, then takes connections
// and answers none: a ping (the page's own first one, or a press of the
// retry button) is given up after the page's timeout. Then the web app is
// back, and a press (or, once in a while, the page's automatic retry a
// minute after the last failure) returns the user to the page that failed.
import { setTimeout as delay } from 'node:timers/promises';
import { press } from '../tests/e2e/lib/pointer.mjs';
import { nextEvent } from './wait.mjs';
import { contentCentre } from './window_actions.mjs';
import { expectLoad, pageAddress } from './web_actions.mjs';

const DOWN_MS = 2000;
const COOLDOWN_MS = 10000;  // also longer than the ping's 8 s timeout
const AUTO_EVERY_MS = 60000;

// Below the middle of the content view, where the centred card has its
// retry button; the card's height changes with its texts, so a press that
// brings nothing looks around that place.
const OFFSETS = [0, -15, 15, -30, 30, -45, 45, -60, 60, -80, 80, -100, 100];
let buttonBelowCentre = 47;

// Presses the retry button until `effect()` (asked for before each press)
// comes; resolves with the offset that brought it, or null.
async function pressRetry(ctx, effect) {
  const { x, y } = contentCentre(ctx);
  for (const offset of OFFSETS) {
    const dy = buttonBelowCentre + offset;
    const seen = effect();
    await press(ctx.display, x, y + dy);
    if (await seen.then(() => true, () => false)) return dy;
  }
  return null;
}

const heldPing = (web, ms) => nextEvent(web.events, 'held', (e) => e?.path === '/api/desktop/ping', ms, 'a ping');

export async function outage(ctx, { hangingPage = false, automatic = false } = {}) {
  const { program, web } = ctx;
  const target = pageAddress(ctx, '&caida=1');
  const lines = program.app.lines.stderr.length;
  if (hangingPage) {
    // The page asked for hangs, and its connection dies unanswered.
    await web.hang();
    const held = nextEvent(web.events, 'held', (e) => `${web.origin}${e.path}${e.search}` === target, 30000, target);
    web.send({ go: target });
    await held;
    await web.down();
  } else {
    // The page's next click leads to `target` once the web app has gone.
    const token = `${ctx.cycle}-${Math.random()}`;
    const armed = nextEvent(web.events, 'echo', (e) => e?.echo === token, 30000, 'the page to take the command');
    web.send({ onLoss: target, echo: token });
    await armed;
    await web.down();
  }
  const line = await program.app.waitForLine(/ did not load \(/, { stream: 'stderr', from: lines, timeoutMs: 30000 });
  // A connection that dies unanswered is aborted or reset, unless the network
  // layer tries the request again on a new one, which is refused.
  const status = hangingPage ? '(9|10|12)' : '12';
  if (!new RegExp(`^\\[desktop\\] ${target.replace(/[.?]/g, '\\$&')} did not load \\(${status}\\)$`).test(line))
    throw new Error(`unexpected line: ${line}`);
  await delay(DOWN_MS);

  await web.hang();
  // Exactly one ping is ever in flight: whichever attempt sent the one that
  // hangs, the page gives it up after its timeout, and a press made before
  // it has cooled down by then.
  let sent = heldPing(web, 1500).then(() => Date.now(), () => null);
  let heldAt = await sent;
  if (heldAt === null) {
    if (await pressRetry(ctx, () => heldPing(web, 2000)) === null) throw new Error('no press of the retry button sent a ping');
    heldAt = Date.now();
  }
  await delay(Math.max(0, heldAt + COOLDOWN_MS + 300 - Date.now()));

  const back = expectLoad(ctx, target, `the failed page ${target} again`);
  back.catch(() => {});
  await web.up();
  if (automatic) {
    // The page's next automatic retry, a minute after the given-up ping.
    program.page = await Promise.race([back, delay(AUTO_EVERY_MS + 30000).then(() => {
      throw new Error('no automatic retry brought the page back');
    })]);
    return;
  }
  const dy = await pressRetry(ctx, () => nextEvent(web.events, 'loaded', (e) => e?.href === target, 4000, target));
  if (dy !== null) buttonBelowCentre = dy;
  program.page = await back;
}
