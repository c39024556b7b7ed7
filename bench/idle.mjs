// What waiting costs: the CPU time of the whole process tree (and of the X
// server, which draws what the tree sends it) over wall-clock time, while the
// connection page shows its offline card (shown, minimized, wholly covered by
// another window, hidden) and while the web app shows an idle page, for tovra
// and for Chromium's app mode showing the same pages, in interleaved rounds.
// One core = 100 %. The share of the machine left idle during each sample
// says how busy the machine was.
//
// Usage: node bench/idle.mjs --programs BUILD/bench-programs.json
//          [--rounds 2] [--seconds 20] [--settle 3] [--only tovra,chromium]
//          [--chromium /usr/bin/chromium | --no-chromium] [--variant NAME=EXECUTABLE ...]
// A variant is another build or wrapper of tovra for the same web URL.
// Starts its own X server (1920 x 1080) with openbox; wants a session bus.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { startDisplay } from '../tests/e2e/lib/display.mjs';
import { run } from '../tests/e2e/lib/process.mjs';
import { CHROMIUM_FLAGS, cpuTicks, freshProfile, sleep, stopTree } from './harness.mjs';
import { cpuMs, treeCpuMs } from './process_tree.mjs';
import { readConnectionPage, startIdleStandIn } from './idle_stand_in.mjs';

const { values: options } = parseArgs({
  options: {
    programs: { type: 'string' },
    rounds: { type: 'string', default: '2' },
    seconds: { type: 'string', default: '20' },
    settle: { type: 'string', default: '3' },
    only: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    'no-chromium': { type: 'boolean', default: false },
    variant: { type: 'string', multiple: true, default: [] },
  },
});
if (!options.programs) {
  console.error('usage: node bench/idle.mjs --programs BUILD/bench-programs.json [--rounds N] [--seconds S]');
  process.exit(2);
}
const programs = JSON.parse(readFileSync(options.programs, 'utf8'));
const webUrl = new URL(programs.web_url);
if (webUrl.hostname !== '127.0.0.1' || !existsSync(programs.tovra ?? '')) {
  console.error(`needs a tovra built for http://127.0.0.1:PORT (this one: ${programs.web_url}, ${programs.tovra})`);
  process.exit(2);
}
const seconds = Number(options.seconds);
const settleMs = Number(options.settle) * 1000;
const CARD_SETTLES_MS = 6000;
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '..');

// Each program as a command line for a fresh profile and the address it
// opens: tovra opens its own connection page and finds the web app by itself.
let contenders = [{ name: 'tovra', command: () => [programs.tovra] }];
for (const variant of options.variant) {
  const at = variant.indexOf('=');
  const [name, executable] = [variant.slice(0, at), variant.slice(at + 1)];
  if (at < 1 || !existsSync(executable)) {
    console.error(`--variant ${variant}: expected NAME=EXECUTABLE of an existing file`);
    process.exit(2);
  }
  contenders.push({ name, command: () => [executable] });
}
if (!options['no-chromium'] && existsSync(options.chromium)) {
  contenders.push({
    name: 'chromium',
    command: (profile, page) => [options.chromium, `--app=${page}`, `--user-data-dir=${join(profile, 'chromium')}`,
      '--window-size=1440,900', ...CHROMIUM_FLAGS],
  });
}
if (options.only) contenders = contenders.filter((c) => options.only.split(',').includes(c.name));

const display = await startDisplay({ width: 1920, height: 1080 });
const standIn = await startIdleStandIn(Number(webUrl.port), readConnectionPage(sourceDir));
const xdotool = async (...args) => {
  const { code, stdout, stderr } = await run('xdotool', args, { env: display.env, timeout: 20000 });
  if (code !== 0) throw new Error(`xdotool ${args.join(' ')}: ${stderr}`);
  return stdout.trim();
};

// CPU over wall time of the tree and of the X server, and the machine's
// idle share, over `seconds`.
async function sample(child) {
  const [tree, server, machine, start] = [treeCpuMs(child.pid), cpuMs(display.serverPid), cpuTicks(), Date.now()];
  await sleep(seconds * 1000);
  const wall = Date.now() - start;
  const after = cpuTicks();
  return {
    tree: ((treeCpuMs(child.pid) - tree) / wall) * 100,
    server: ((cpuMs(display.serverPid) - server) / wall) * 100,
    idle: ((after.idle - machine.idle) / (after.total - machine.total)) * 100,
  };
}

async function until(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The program's visible window (Chromium's too: the page title is its title).
async function windowOf(child) {
  let id = '';
  await until(async () => {
    const found = await run('xdotool', ['search', '--onlyvisible', '--all', '--pid', String(child.pid), '--name', '^Tovra$'],
      { env: display.env });
    id = found.stdout.split('\n').filter(Boolean)[0] ?? '';
    return id !== '';
  }, 'the window');
  return id;
}

// One start of `contender` with the web app up or down; calls `measure`
// with the program, its window and a sampler once the page has settled.
async function withProgram(contender, up, measure) {
  standIn.setUp(up);
  const before = standIn.counts();
  const profile = freshProfile();
  const page = `${standIn.origin}${up ? '/' : '/connection'}`;
  const [program, ...args] = contender.command(profile.root, page);
  const child = spawn(program, args, { env: { ...profile.env, DISPLAY: display.display }, detached: true, stdio: 'ignore' });
  try {
    // Up: the web app's page has been asked for; down: a ping was refused
    // and the offline card is on its way in.
    await until(() => (up ? standIn.counts().pageRequests > before.pageRequests : standIn.counts().pings > before.pings),
      up ? 'the web app page' : 'the first ping');
    const id = await windowOf(child);
    // tovra draws a local page without compositing once it has stayed 5 s
    // (the card's first seconds are composited like any page): the card is
    // sampled once that has happened.
    await sleep(up ? settleMs : Math.max(settleMs, CARD_SETTLES_MS));
    await measure(id, () => sample(child));
  } finally {
    await stopTree(child);
    rmSync(profile.root, { recursive: true, force: true });
  }
}

const STATES = ['card shown', 'card, minimized', 'card, covered', 'card, hidden', 'web app page, idle'];
const results = new Map();  // "program|state" → samples
const note = (name, state, value) => {
  const key = `${name}|${state}`;
  results.set(key, [...(results.get(key) ?? []), value]);
  console.log(`  ${name}, ${state}: ${value.tree.toFixed(1)} % (X server ${value.server.toFixed(1)} %, machine idle ${value.idle.toFixed(0)} %)`);
};

async function measureWaiting(contender) {
  await withProgram(contender, false, async (id, take) => {
    note(contender.name, 'card shown', await take());
    await xdotool('windowminimize', '--sync', id);
    await sleep(settleMs);
    note(contender.name, 'card, minimized', await take());
    await xdotool('windowactivate', '--sync', id);
    // A window of another program over the whole screen.
    const cover = spawn('xmessage', ['-geometry', `${display.width}x${display.height}+0+0`, 'cover'],
      { env: display.env, stdio: 'ignore' });
    try {
      await sleep(settleMs);
      note(contender.name, 'card, covered', await take());
    } finally {
      cover.kill();
    }
    await sleep(settleMs);
    await xdotool('windowunmap', '--sync', id);
    await sleep(settleMs);
    note(contender.name, 'card, hidden', await take());
  });
}

try {
  console.log(`${contenders.map((c) => c.name).join(', ')}: ${options.rounds} rounds of ${seconds} s samples`);
  for (let round = 0; round < Number(options.rounds); round++) {
    console.log(`round ${round + 1}`);
    const order = contenders.map((_, i) => contenders[(i + round) % contenders.length]);
    for (const contender of order) {
      await measureWaiting(contender);
      await withProgram(contender, true, async (id, take) => note(contender.name, 'web app page, idle', await take()));
    }
  }
} finally {
  await standIn.close();
  await display.stop();
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const cell = (xs) => `${median(xs).toFixed(1)} (${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;
console.log(`\nCPU of the process tree, one core = 100 %; median (min–max) over ${options.rounds} rounds of ${seconds} s\n`);
console.log(`| what the window shows | ${contenders.map((c) => c.name).join(' | ')} | X server (${contenders.map((c) => c.name).join(' / ')}) | machine idle |`);
console.log(`|---|${contenders.map(() => '---').join('|')}|---|---|`);
for (const state of STATES) {
  const rows = contenders.map((c) => results.get(`${c.name}|${state}`) ?? []);
  const all = rows.flat();
  console.log(`| ${state} | ${rows.map((r) => cell(r.map((v) => v.tree))).join(' | ')} | ${rows.map((r) => median(r.map((v) => v.server)).toFixed(1)).join(' / ')} | ` +
    `${Math.min(...all.map((v) => v.idle)).toFixed(0)}–${Math.max(...all.map((v) => v.idle)).toFixed(0)} % |`);
}
