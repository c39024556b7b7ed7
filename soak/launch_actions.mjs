// Later launches of the program: alone or in bursts, with and without
// sign-in links (as the desktop makes them, from a dock, a browser or a
// stray link), and whole desktop sign-ins: the web app sends the content
// view to the sign-in host, the browser is given the desktop sign-in page
// with the challenge, and the browser's link brings the code back to the
// running window, which opens the session address with the verifier.
import { createHash, randomBytes } from 'node:crypto';
import { until } from '../tests/e2e/lib/x11.mjs';
import { nextEvent } from './wait.mjs';

const SIGN_IN_HOST_PAGE = 'https://accounts.google.com/o/oauth2/v2/auth?client_id=tovra&response_type=code';
const WITHOUT_SIGN_IN = '[desktop] sign-in link without a sign-in in progress';

const newCode = () => `c0de-${randomBytes(9).toString('base64url')}`;
const challengeOf = (verifier) => createHash('sha256').update(verifier, 'ascii').digest().toString('base64url');

async function expectLinesWithoutSignIn(ctx, count, launch) {
  const { app } = ctx.program;
  const before = app.lines.stderr.filter((line) => line === WITHOUT_SIGN_IN).length;
  await launch();
  await until(() => app.lines.stderr.filter((line) => line === WITHOUT_SIGN_IN).length === before + count,
    `${count} line(s) "${WITHOUT_SIGN_IN}"`, 30000);
}

// From the dock, with nothing to hand over: the window comes to the front.
export const launchAgain = (ctx) => ctx.program.launchLater([]);

// A sign-in link that arrives when no sign-in is in progress.
export const launchWithStrayLink = (ctx) =>
  expectLinesWithoutSignIn(ctx, 1, () => ctx.program.launchLater([`tovra://auth?code=${newCode()}`]));

// Several launches at the same moment: plain ones, stray sign-in links and
// an address the program does not take.
export const launchBurst = (ctx) => expectLinesWithoutSignIn(ctx, 2, () => Promise.all([
  [], [], [`tovra://auth?code=${newCode()}`], [`tovra://auth?code=${newCode()}`], [`${ctx.web.origin}/x?ciclo=${ctx.cycle}`],
].map((args) => ctx.program.launchLater(args))));

export async function signIn(ctx) {
  const { web, opener, program } = ctx;
  const from = opener.opened().length;
  web.send({ go: `${SIGN_IN_HOST_PAGE}&ciclo=${ctx.cycle}` });
  const opened = await until(() => opener.opened().slice(from).find((a) => a.startsWith(`${web.origin}/desktop/login?`)),
    'the desktop sign-in page in the browser', 30000);
  const challenge = new URL(opened).searchParams.get('challenge');
  const code = newCode();
  const session = nextEvent(web.events, 'session', (e) => new URLSearchParams(e.search).get('code') === code, 30000,
    'the session address');
  const sessionPage = nextEvent(web.events, 'loaded', (e) => e?.href?.includes(`code=${code}&`), 60000, 'the session page');
  await program.launchLater([`tovra://auth?code=${code}`]);
  const query = new URLSearchParams((await session).search);
  if (challengeOf(query.get('verifier') ?? '') !== challenge)
    throw new Error(`the session address's verifier does not hash to the challenge ${challenge}`);
  program.page = await sessionPage;
}
