// Startup and memory benchmark. Starts tovra (built against a loopback
// stand-in for the web app), the two-view floor program and, where it is
// installed, Chromium's app mode on the same address, interleaved, each with
// a fresh profile. Measures spawn → the ping reaching the stand-in, spawn →
// the web app page's load event reported back, and the memory of the whole
// process tree a few seconds after the load. The CPU time that the tree has
// used by the load moves less with the machine's load than the times do.
//
// Usage: node bench/startup.mjs --programs BUILD/bench-programs.json
//          [--runs 7] [--settle 3] [--chromium /usr/bin/chromium | --no-chromium]
//          [--only tovra,floor] [--per-process] [--variant NAME=EXECUTABLE ...]
//          [--network --tls DIR [--rtt 40,150] [--protocols h1,h2]] [--stacks DIR]
// --network measures over TLS and an added round-trip time instead of plain
// loopback, for each round trip and protocol in turn (see network_link.mjs;
// scripts/bench.sh --network sets up the private network and trust), and
// adds `floor-local`: the floor with a local start page that pings first.
// A variant is one more build or wrapper of tovra, measured like it in the
// same rounds (for example `exec env SOME_SETTING=1 tovra`).
// --per-process prints each run's processes: command, CPU time, PSS and the
// pages that no other process of the tree maps, when the memory is taken.
// After the figures, the timeline of one start of each program (see
// timeline.mjs): its own marks, its processes' starts, the stand-in's and the
// pages' times.
// --stacks DIR: a start still not loaded 3 s after its spawn has the stacks
// of every thread of its processes written to DIR (with gdb), once: where a
// slow start waits.
// Needs a display (DISPLAY) and, to read physical page numbers, root.
import { execFile, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { parseArgs } from 'node:util';
import { startStandIn } from './stand_in.mjs';
import { commandName, measureTree, treeCpuMs, treePids } from './process_tree.mjs';
import { CHROMIUM_FLAGS, cpuTicks, freshProfile, sleep, stopTree } from './harness.mjs';
import { openLink } from './network_link.mjs';
import { readTimeline, watchProcesses, rowNames, timelineTable } from './timeline.mjs';

const { values: options } = parseArgs({
  options: {
    programs: { type: 'string' },
    runs: { type: 'string', default: '7' },
    settle: { type: 'string', default: '3' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    'no-chromium': { type: 'boolean', default: false },
    timeout: { type: 'string', default: '30' },
    only: { type: 'string' },
    'per-process': { type: 'boolean', default: false },
    variant: { type: 'string', multiple: true, default: [] },
    network: { type: 'boolean', default: false },
    tls: { type: 'string' },
    rtt: { type: 'string', default: '40,150' },
    protocols: { type: 'string', default: 'h1,h2' },
    stacks: { type: 'string' },
  },
});
if (!options.programs) {
  console.error('usage: node bench/startup.mjs --programs BUILD/bench-programs.json [--runs N]');
  process.exit(2);
}
if (!process.env.DISPLAY) {
  console.error('startup.mjs needs a display; scripts/bench.sh starts one');
  process.exit(2);
}

const programs = JSON.parse(readFileSync(options.programs, 'utf8'));
const runs = Number(options.runs);
const settleMs = Number(options.settle) * 1000;
const timeoutMs = Number(options.timeout) * 1000;
const webUrl = new URL(programs.web_url);
if (!options.network && webUrl.hostname !== '127.0.0.1') {
  console.error(`tovra was built for ${programs.web_url}; the benchmark needs a build for http://127.0.0.1:PORT`);
  process.exit(2);
}
if (options.stacks && spawnSync('gdb', ['--version']).error) {
  console.error('--stacks needs gdb (Debian package gdb)');
  process.exit(2);
}
if (options.network && (webUrl.protocol !== 'https:' || !options.tls)) {
  console.error(`--network needs --tls DIR and a tovra built for https://HOST (this one: ${programs.web_url})`);
  process.exit(2);
}
for (const name of ['tovra', 'floor']) {
  if (!programs[name] || !existsSync(programs[name])) {
    console.error(`${name} executable missing: ${programs[name] || '(not built)'}`);
    process.exit(2);
  }
}

const link = options.network ? await openLink(webUrl, options.tls) : null;
// The programs' address of the stand-in's start page: over the network run,
// the web URL's own host name, which the run's hosts file resolves.
const start = options.network ? new URL('/start', webUrl).href : `http://127.0.0.1:${webUrl.port}/start`;

// Each program as a command line for a fresh profile folder.
let contenders = [
  { name: 'tovra', command: () => [programs.tovra] },
  { name: 'floor', command: () => [programs.floor, start] },
];
// Over the network also the floor with a local start page that pings, as
// tovra's connection page does, with nothing done ahead of it.
if (options.network) {
  contenders.push({ name: 'floor-local', command: () => [programs.floor, '--local-start', new URL('/', webUrl).href] });
}
for (const variant of options.variant) {
  const [name, executable] = [variant.slice(0, variant.indexOf('=')), variant.slice(variant.indexOf('=') + 1)];
  if (!name || !existsSync(executable)) {
    console.error(`--variant ${variant}: expected NAME=EXECUTABLE of an existing file`);
    process.exit(2);
  }
  contenders.push({ name, command: () => [executable] });
}
const wanted = options.only ? options.only.split(',') : null;
if (wanted?.includes('chromium') === false) options['no-chromium'] = true;
if (!options['no-chromium'] && existsSync(options.chromium)) {
  contenders.push({
    name: 'chromium',
    command: (profile) => [options.chromium, `--app=${start}`, `--user-data-dir=${join(profile, 'chromium')}`,
      ...CHROMIUM_FLAGS, ...(link ? link.chromiumFlags : [])],
  });
} else {
  console.log(`(Chromium not measured: ${options['no-chromium'] ? 'turned off' : `${options.chromium} not found`})`);
}

if (wanted) contenders = contenders.filter((c) => wanted.includes(c.name));
if (!contenders.some((c) => c.name === 'floor')) {
  console.error('the floor must be among the programs: the ratios are taken against it');
  process.exit(2);
}

// Waits until the last run's leftovers (exiting helpers, a profile being
// deleted, the disk catching up) no longer load the machine: at least 90 %
// of the CPU time idle over a quarter second, for at most 10 s. Otherwise
// the next program of the round starts on a busier machine than the one
// before it.
async function untilQuiet() {
  const end = performance.now() + 10000;
  while (performance.now() < end) {
    const before = cpuTicks();
    await sleep(250);
    const after = cpuTicks();
    const total = after.total - before.total;
    if (total > 0 && (after.idle - before.idle) / total >= 0.9) return;
  }
}

const STACKS_AFTER_MS = 3000;
let slowStarts = 0;

// Every thread's stack in each process of the tree, one file per process
// (gdb stops a process while it reads it: the start is slow already).
async function writeStacks(root, label) {
  mkdirSync(options.stacks, { recursive: true });
  const stacksOf = (pid) => new Promise((resolve) => {
    execFile('gdb', ['-p', String(pid), '-batch', '-ex', 'thread apply all bt'], { timeout: 30000, maxBuffer: 1 << 24 },
      (error, stdout, stderr) => resolve(`${stdout}${stderr}${error ? `\n(gdb: ${error.message})` : ''}`));
  });
  const pids = treePids(root);
  const texts = await Promise.all(pids.map(stacksOf));
  pids.forEach((pid, i) => {
    let name = '?';
    try {
      name = commandName(pid);
    } catch {
      // ended meanwhile
    }
    writeFileSync(join(options.stacks, `${label}-${pid}-${name}.txt`), texts[i]);
  });
  console.log(`(${label}: not loaded ${STACKS_AFTER_MS} ms after the spawn; stacks of its ${pids.length} processes in ${options.stacks})`);
}

// In a network namespace with loopback alone GIO reports no network, and
// WebKit pages then see navigator.onLine false.
const profileEnv = () => (link ? { GIO_USE_NETWORK_MONITOR: 'base' } : {});

async function runOnce(contender, standIn) {
  const timelineFile = join(tmpdir(), `tovra-timeline-${process.pid}-${contender.name}`);
  rmSync(timelineFile, { force: true });
  const profile = freshProfile({ ...profileEnv(), TOVRA_TIMELINE: timelineFile });
  const [program, ...args] = contender.command(profile.root);
  const record = standIn.expect();
  const spawnedAt = performance.now();
  const spawnNs = process.hrtime.bigint();
  const child = spawn(program, args, { env: profile.env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  // What the program and its engine said, kept for a slow start's printout.
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => { if (stderr.length < 65536) stderr += text; });
  let exited = null;
  child.on('exit', (code, signal) => { exited = signal ?? code; });
  try {
    const deadline = spawnedAt + timeoutMs;
    const processes = watchProcesses(child.pid, () => performance.now() - spawnedAt);
    let stacksTaken = !options.stacks;
    while (record.loaded === null && exited === null && performance.now() < deadline) {
      processes.poll();
      if (!stacksTaken && performance.now() - spawnedAt > STACKS_AFTER_MS) {
        stacksTaken = true;
        await writeStacks(child.pid, `${contender.name}-slow${++slowStarts}`);
      }
      await sleep(10);
    }
    const cpu = treeCpuMs(child.pid);
    processes.poll();
    if (record.loaded === null) {
      throw new Error(`${contender.name}: ${exited !== null ? `exited (${exited})` : 'timed out'} before the web app page loaded`);
    }
    await sleep(settleMs);
    const memory = measureTree(child.pid, { perProcess: options['per-process'] });
    const sinceSpawn = (at) => at - spawnedAt;
    const marks = [
      ...readTimeline(timelineFile, spawnNs), ...processes.marks(),
      ...[['stand-in: ping received', record.ping], ['stand-in: web app page requested', record.page]]
        .filter(([, at]) => at !== null).map(([name, at]) => ({ name, ms: sinceSpawn(at) })),
      ...record.pageMarks.map((mark) => ({ name: mark.name, ms: sinceSpawn(mark.at) })),
    ].sort((a, b) => a.ms - b.ms);
    return {
      ping: record.ping - spawnedAt,
      request: record.page - spawnedAt,
      cpu,
      loaded: record.loaded - spawnedAt,
      distinct: memory.distinctBytes / 2 ** 20,
      pss: memory.pssBytes / 2 ** 20,
      processes: memory.processes,
      parts: memory.parts,
      seen: record.atLoad,
      marks: rowNames(marks),
      stderr,
    };
  } finally {
    await stopTree(child);
    rmSync(profile.root, { recursive: true, force: true });
    rmSync(timelineFile, { force: true });
  }
}

const METRICS = [
  ['ping', 'spawn → ping (ms)'],
  ['request', 'spawn → page requested (ms)'],
  ['loaded', 'spawn → page loaded (ms)'],
  ['cpu', 'CPU time until loaded (ms)'],
  ['distinct', 'distinct pages (MiB)'],
  ['pss', 'PSS (MiB)'],
];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const fmt = (x, digits = 0) => x.toFixed(digits);
const summary = (xs, digits = 0) =>
  `${fmt(median(xs), digits)} (${fmt(Math.min(...xs), digits)}–${fmt(Math.max(...xs), digits)})`;

// Measures every program in interleaved rounds after a warm-up and prints
// the tables; `rtt` (ms) adds the times in round trips and the connections
// that the web app saw.
async function measure(standIn, rtt) {
  console.log(`warm-up: one run of each of ${contenders.map((c) => c.name).join(', ')}`);
  for (const contender of contenders) await runOnce(contender, standIn);
  await sleep(500);
  await untilQuiet();

  const results = Object.fromEntries(contenders.map((c) => [c.name, []]));
  for (let round = 0; round < runs; round++) {
    // A different program goes first in each round.
    const order = contenders.map((_, i) => contenders[(i + round) % contenders.length]);
    const line = [];
    const details = [];
    for (const contender of order) {
      const r = await runOnce(contender, standIn);
      results[contender.name].push(r);
      line.push(`${contender.name} ${fmt(r.ping)}/${fmt(r.request)}/${fmt(r.loaded)} ms, CPU ${fmt(r.cpu)} ms, ${fmt(r.distinct)}/${fmt(r.pss)} MiB (${r.processes} processes)`);
      for (const part of r.parts ?? []) {
        details.push(`    ${contender.name} ${part.name} (${part.pid}): CPU ${fmt(part.cpuMs)} ms, PSS ${fmt(part.pssBytes / 2 ** 20, 1)} MiB, ` +
          `its own pages ${fmt(part.uniqueBytes / 2 ** 20, 1)} MiB`);
      }
      await sleep(500);
      await untilQuiet();
    }
    console.log(`round ${round + 1}: ${line.join('; ')}`);
    if (details.length) console.log(details.join('\n'));
  }

  console.log(`\n${runs} runs each after a warm-up; median (min–max)\n`);
  console.log(`| program | ${METRICS.map(([, label]) => label).join(' | ')} |`);
  console.log(`|---|${METRICS.map(() => '---').join('|')}|`);
  for (const contender of contenders) {
    const rows = results[contender.name];
    console.log(`| ${contender.name} | ${METRICS.map(([key]) => summary(rows.map((r) => r[key]))).join(' | ')} |`);
  }

  console.log('\nRatios against the floor, round by round; median (min–max)\n');
  console.log(`| program | ${METRICS.map(([, label]) => label.replace(/ \(.*\)$/, '')).join(' | ')} |`);
  console.log(`|---|${METRICS.map(() => '---').join('|')}|`);
  for (const contender of contenders.filter((c) => c.name !== 'floor')) {
    const ratios = METRICS.map(([key]) =>
      results[contender.name].map((r, i) => r[key] / results.floor[i][key]));
    console.log(`| ${contender.name} / floor | ${ratios.map((xs) => summary(xs, 3)).join(' | ')} |`);
  }
  if (rtt) printNetworkTables(results, rtt);

  console.log('\nThe timeline of one start, ms since the spawn: the median of each mark over the runs, the time ' +
    'since the mark before (+), and the typical run (its load nearest the median). Process starts to within 10 ms; ' +
    '"main page" marks are the page\'s own timing, and its fetch of the ping starting is its script running.');
  for (const contender of contenders) {
    const rows = results[contender.name];
    console.log(`\n${contender.name}\n\n${timelineTable(rows)}`);
    // A start over 1.5 times the median: what its processes wrote may say why.
    const slowest = rows.reduce((worst, r) => (r.loaded > worst.loaded ? r : worst));
    if (slowest.loaded > 1.5 * median(rows.map((r) => r.loaded))) {
      const lines = slowest.stderr.split('\n').filter((line) => line.trim() && !line.startsWith('dbus-daemon'));
      if (lines.length === 0) console.log(`\nThe slowest start of ${contender.name} wrote nothing to stderr.`);
      else console.log(`\nWhat the slowest start of ${contender.name} wrote to stderr (last ${Math.min(lines.length, 30)} of ${lines.length} lines):`);
      for (const line of lines.slice(-30)) console.log(`    ${line}`);
    }
  }
}

// Over the network: the times in round trips, the distance to the floor in
// round trips, and what each program asked of the web app until its load.
function printNetworkTables(results, rtt) {
  const inTrips = (ms) => ms / rtt;
  console.log(`\nIn round trips of ${rtt} ms; median (min–max)\n`);
  console.log('| program | spawn → ping | spawn → page requested | spawn → page loaded | loaded − floor\'s loaded |');
  console.log('|---|---|---|---|---|');
  for (const contender of contenders) {
    const rows = results[contender.name];
    const behind = rows.map((r, i) => inTrips(r.loaded - results.floor[i].loaded));
    console.log(`| ${contender.name} | ${['ping', 'request', 'loaded'].map((key) => summary(rows.map((r) => inTrips(r[key])), 1)).join(' | ')} | ${summary(behind, 2)} |`);
  }
  if (results.chromium && results.tovra) {
    const ratio = results.tovra.map((r, i) => r.loaded / results.chromium[i].loaded);
    console.log(`\ntovra / chromium, spawn → page loaded, round by round: ${summary(ratio, 3)}`);
  }
  console.log('\nWhat the web app saw until the load (median over the runs; requests and protocol of the last run)\n');
  console.log('| program | TCP connections | TLS handshakes | of them resumed | requests | protocol |');
  console.log('|---|---|---|---|---|---|');
  for (const contender of contenders) {
    const seen = results[contender.name].map((r) => r.seen);
    const last = seen[seen.length - 1];
    console.log(`| ${contender.name} | ${summary(seen.map((s) => s.connections))} | ${summary(seen.map((s) => s.handshakes))} | ` +
      `${summary(seen.map((s) => s.resumed))} | ${last.requests.join(', ')} | ${last.protocols.join(', ')} |`);
  }
}

if (link) {
  for (const protocol of options.protocols.split(',')) {
    const standIn = await startStandIn(link.standIn.port, { protocol, tls: link.tls, host: link.standIn.host });
    for (const rtt of options.rtt.split(',').map(Number)) {
      const how = await link.setRoundTrip(rtt);
      console.log(`\n## ${protocol === 'h2' ? 'HTTP/2 (HTTP/1.1 offered too)' : 'HTTP/1.1 keep-alive'} over TLS, round trip ${rtt} ms (${how}), web URL ${webUrl.href}\n`);
      await measure(standIn, rtt);
    }
    await standIn.close();
  }
  await link.close();
} else {
  const standIn = await startStandIn(Number(webUrl.port));
  await measure(standIn, 0);
  await standIn.close();
}
