// The content view's part of the day: pages of the web app, other sites
// handed to the browser (by the page and by the user's clicks, new-window
// links and window.open), downloads, and the engine's web processes ending.
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { press } from '../tests/e2e/lib/pointer.mjs';
import { until } from '../tests/e2e/lib/x11.mjs';
import { nextEvent } from './wait.mjs';
import { PAGES } from './web_app.mjs';
import { contentCentre, titleBarRoundTrip } from './window_actions.mjs';

const LOAD_MS = 60000;

export const pageAddress = (ctx, extra = '') =>
  `${ctx.web.origin}/soak/page/${Math.floor(ctx.random() * PAGES)}?ciclo=${ctx.cycle}${extra}`;

// A command to the page, once the page has taken it.
async function command(ctx, body) {
  const token = `${ctx.cycle}-${Math.random()}`;
  const done = nextEvent(ctx.web.events, 'echo', (e) => e?.echo === token, 30000, `the page to take ${JSON.stringify(body)}`);
  ctx.web.send({ ...body, echo: token });
  await done;
}

export function expectLoad(ctx, href, what = href) {
  return nextEvent(ctx.web.events, 'loaded', (e) => e?.href === href, LOAD_MS, what);
}

export async function navigate(ctx) {
  const href = pageAddress(ctx, ctx.random() < 0.2 ? '#parte' : '');
  const loaded = expectLoad(ctx, href);
  ctx.web.send({ go: href });
  ctx.program.page = await loaded;
}

const foreignAddress = (ctx, path) => `http://127.0.0.2:${new URL(ctx.web.origin).port}/${path}?ciclo=${ctx.cycle}`;

// The page itself heads for another site.
export async function otherSiteByPage(ctx) {
  const href = foreignAddress(ctx, 'fuera');
  ctx.web.send({ go: href });
  await ctx.opener.waitFor(href, 30000);
}

// The user clicks the page: a link to another site, a link with a new-window
// target, or a button that calls window.open.
async function click(ctx, arm) {
  await command(ctx, { arm });
  const { x, y } = contentCentre(ctx);
  await press(ctx.display, x, y);
  await ctx.opener.waitFor(arm.href, 30000);
}

export const otherSiteLink = (ctx) => click(ctx, { href: foreignAddress(ctx, 'enlace') });
export const newWindowLink = (ctx) => click(ctx, { href: `${ctx.web.origin}/soak/nueva?ciclo=${ctx.cycle}`, target: '_blank' });
export const windowOpen = (ctx) => click(ctx, { href: `${ctx.web.origin}/soak/abierta?ciclo=${ctx.cycle}`, open: true });

// A download from the page; the user then takes the file out of the folder.
export async function download(ctx) {
  const file = join(ctx.downloads, 'informe.txt');
  ctx.web.send({ download: `/soak/files/informe.txt?n=${ctx.cycle}` });
  const expected = `informe ${ctx.cycle}\n`;
  await until(() => existsSync(file) && readFileSync(file, 'utf8') === expected, 'the downloaded file', 30000);
  rmSync(file);
}

// The content view's web process ends. Three ends within a minute would
// leave the connection page waiting for a press: never a third within 61 s.
export async function contentEndAllowed(ctx) {
  const wait = (ctx.contentEnds.at(-2) ?? 0) + 61000 - Date.now();
  if (wait > 0) await delay(wait);
  ctx.contentEnds = [...ctx.contentEnds.slice(-1), Date.now()];
}

export async function endContentProcess(ctx) {
  const { program } = ctx;
  await contentEndAllowed(ctx);
  // A session address is never opened again: the web app's start instead.
  const shown = program.page.href;
  const back = /\/api\/desktop\/session\?/.test(shown) ? `${ctx.web.origin}/` : shown;
  const lines = program.app.lines.stderr.length;
  const loaded = expectLoad(ctx, back, `${back} after the content view's process ended`);
  const ended = program.roles.content;
  process.kill(ended, 'SIGKILL');
  await program.app.waitForLine(/^\[desktop\] the web process of the view main ended \(crashed\)$/,
    { stream: 'stderr', from: lines, timeoutMs: 30000 });
  program.page = await loaded;
  program.roles.content = await program.replacement(ended, program.roles.titlebar);
}

export async function endTitleBarProcess(ctx) {
  const { program } = ctx;
  const lines = program.app.lines.stderr.length;
  const ended = program.roles.titlebar;
  process.kill(ended, 'SIGKILL');
  await program.app.waitForLine(/^\[desktop\] the web process of the view titlebar ended \(crashed\)$/,
    { stream: 'stderr', from: lines, timeoutMs: 30000 });
  program.roles.titlebar = await program.replacement(ended, program.roles.content);
  await titleBarRoundTrip(ctx);
}
