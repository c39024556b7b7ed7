// The Windows build's smaller soak: runs the driver (soak/windows/soak_win32.cpp)
// under Wine on a private virtual display with openbox, in a Wine prefix of
// its own, and judges its samples as the Linux soak judges its own. Handles,
// GDI and USER objects (where the system counts them), windows and threads
// may not grow at all. Under Wine the program is also a process of this
// machine: its descriptors, threads and memory are read from /proc as each
// sample comes. Its memory is shown but not judged: the fake engine keeps
// every call it records in memory.
//
// Usage: node soak/windows.mjs --build build/windows [--cycles 1000] [--warmup 200] [--block 50]
//          [--web-url URL] (the web URL the program was built for, when not this build's)
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import { formatGrowth, judgeSeries } from './report.mjs';
import { WITHOUT_SIGN_IN_KIND, stderrKinds, stderrSummary } from './run_end.mjs';
import { processFigures } from '../bench/process_tree.mjs';

const { values: options } = parseArgs({
  options: {
    build: { type: 'string', default: 'build/windows' },
    cycles: { type: 'string', default: '1000' },
    warmup: { type: 'string', default: '200' },
    block: { type: 'string', default: '50' },
    'web-url': { type: 'string' },
  },
});
const root = fileURLToPath(new URL('..', import.meta.url));
const warmup = Number(options.warmup);
const build = resolve(options.build);
// A prefix of its own: the soak's window-state file and later launches stay
// out of the tests' prefix.
const prefix = join(build, 'wine', 'soak-prefix');

const samples = [];
let end = null;
const notes = [];
const startedAt = Date.now();

console.log(`Windows soak under Wine: ${options.cycles} cycles, samples every ${options.block}, warm-up ${warmup}`);
console.log('| cycle | min | handles | GDI | USER | windows | threads | Wine process fds / threads / private MiB | views made | re-creations |');
console.log('|---|---|---|---|---|---|---|---|---|---|');

// The host's process of the program with the fake engine, in this prefix.
function hostProcess() {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('tovra-fake-engine.exe')) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`WINEPREFIX=${prefix}`)) return Number(entry);
    } catch {
      // ended while the table was read
    }
  }
  return null;
}
const driver = spawn(join(root, 'scripts/with-display.sh'), [join(root, 'scripts/wine-run.sh'), prefix,
  join(build, 'soak_win32.exe'), '--cycles', options.cycles, '--block', options.block,
  ...(options['web-url'] ? ['--web-url', options['web-url']] : [])],
{ stdio: ['ignore', 'pipe', 'inherit'] });
let rest = '';
driver.stdout.setEncoding('utf8');
driver.stdout.on('data', (chunk) => {
  rest += chunk;
  const lines = rest.split('\n');
  rest = lines.pop();
  for (const line of lines) take(line);
});
const status = await new Promise((resolve) => driver.on('exit', (code) => resolve(code)));

function take(line) {
  let record;
  try { record = JSON.parse(line); } catch { if (line.trim()) notes.push(line); return; }
  if (record.process) {
    const pid = hostProcess();
    record.host = pid ? processFigures(pid) : null;
    samples.push(record);
    const p = record.process, h = record.host;
    const last = samples.at(-2)?.process.windowClasses;
    if (last && JSON.stringify(last) !== JSON.stringify(p.windowClasses))
      notes.push(`cycle ${record.cycle}: windows by class ${JSON.stringify(p.windowClasses)}`);
    const host = h ? `${h.fds} / ${h.threads} / ${(h.privateBytes / 2 ** 20).toFixed(1)}` : '—';
    console.log(`| ${record.cycle} | ${((Date.now() - startedAt) / 60000).toFixed(0)} | ${p.handles} | ${p.gdi ?? '—'} | ` +
      `${p.user ?? '—'} | ${p.windows} | ${p.threads} | ${host} | ${record.views} | ${record.recreations} |`);
  } else if (record.end) {
    end = record;
  } else {
    notes.push(Object.values(record).join(' '));
  }
}

const after = samples.filter((s) => s.cycle >= warmup);
const series = new Map();
const add = (name, kind, pick, bytes = false) => {
  const points = after.map((s) => [s.cycle, pick(s.process, s.host ?? {})]);
  if (points.some(([, y]) => y !== null && y !== undefined)) series.set(name, { kind, points, bytes });
};
add('handles', 'count', (p) => p.handles);
add('GDI objects', 'count', (p) => p.gdi);
add('USER objects', 'count', (p) => p.user);
add('windows', 'count', (p) => p.windows);
add('threads', 'count', (p) => p.threads);
add('private memory', 'info', (p) => p.privateBytes, true);
add('Wine process descriptors', 'count', (p, h) => h.fds);
add('Wine process threads', 'count', (p, h) => h.threads);
add('Wine process private memory (the fake engine keeps its records)', 'info', (p, h) => h.privateBytes, true);
const judgement = judgeSeries(series, { bounds: {} });

for (const note of notes) console.log(`# ${note}`);
if (!samples.some((s) => s.process.gdi)) console.log('# GDI and USER objects are not counted per process here (Wine)');
console.log(`\n${formatGrowth(judgement, warmup)}`);
// A Windows path of the prefix as a path of this machine.
const hostPath = (path) => (/^[Cc]:/.test(path) ? join(prefix, 'drive_c', path.slice(2)) : path.replace(/^[Zz]:/, ''));
const linesOf = (path) => { try { return readFileSync(hostPath(path), 'utf8').split(/\r?\n/); } catch { return []; } };
const [programLines, laterLines] = (end?.errors ?? []).map(linesOf);
// Each burst hands over one sign-in link with nothing pending: one line each;
// a later launch writes nothing.
const strayLinkLines = stderrKinds(programLines ?? []).get(WITHOUT_SIGN_IN_KIND) ?? 0;
const quiet = end && strayLinkLines === end.links && !(laterLines ?? []).some((l) => l.trim());
const pass = status === 0 && judgement.pass && end?.end === 'closed with status 0' && quiet;
if (end) {
  console.log(`\nend: ${end.end}, ${end.recreations} view re-creations, ${end.incidents} incidents, ` +
    `${end.links} stray sign-in links handed over`);
  console.log(`the program's standard error:\n${stderrSummary(programLines ?? [])}`);
  console.log(`the later launches' standard error:\n${stderrSummary(laterLines ?? [])}`);
} else {
  console.log('\nno end');
}
console.log(`verdict: ${pass ? 'PASS' : 'FAIL'} after ${samples.at(-1)?.cycle ?? 0} cycles in ` +
  `${((Date.now() - startedAt) / 60000).toFixed(0)} min`);
process.exit(pass ? 0 : 1);
