// A day of use in minutes: starts the release build of tovra (built against
// a loopback stand-in for the web app) on a private virtual display and
// session bus, drives it through blocks of 100 cycles of what a long day
// brings (schedule.mjs), samples the whole process tree after every block,
// and ends with a table, each figure's growth per 1,000 cycles after the
// warm-up and a verdict: it fails when the program crashed, lost its window
// or its state, stopped answering, or a figure grows without bound.
//
// Usage: node soak/soak.mjs --programs BUILD/bench-programs.json
//          [--cycles 5000] [--warmup 1000] [--seed 1] [--out DIR]
// scripts/soak.sh builds the program and runs this under `nice`.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { startDisplay } from '../tests/e2e/lib/display.mjs';
import { startSessionBus } from '../tests/e2e/lib/session.mjs';
import { freshHome } from '../tests/e2e/lib/app.mjs';
import { installRecordingOpener } from '../tests/e2e/lib/opener.mjs';
import { startDayWebApp } from './web_app.mjs';
import { startProgram } from './program.mjs';
import { BLOCK, DAY, blockOrder, seededRandom } from './schedule.mjs';
import { takeSample } from './sampler.mjs';
import { formatGrowth, judge, tableHeader, tableRow } from './report.mjs';
import { windowModel } from './window_actions.mjs';
import { finish, recover, stderrSummary } from './run_end.mjs';
import { BOUNDS } from './bounds.mjs';

const { values: options } = parseArgs({
  options: {
    programs: { type: 'string' },
    cycles: { type: 'string', default: '5000' },
    warmup: { type: 'string', default: '1000' },
    seed: { type: 'string', default: '1' },
    out: { type: 'string' },
  },
});
if (!options.programs) {
  console.error('usage: node soak/soak.mjs --programs BUILD/bench-programs.json [--cycles N] [--warmup N] [--seed N] [--out DIR]');
  process.exit(2);
}
const programs = JSON.parse(readFileSync(options.programs, 'utf8'));
const webUrl = new URL(programs.web_url);
if (webUrl.hostname !== '127.0.0.1' || !webUrl.port) {
  console.error(`tovra was built for ${programs.web_url}; the soak needs a build for http://127.0.0.1:PORT`);
  process.exit(2);
}
const cycles = Math.ceil(Number(options.cycles) / BLOCK) * BLOCK;
const warmup = Number(options.warmup);
const out = options.out ?? join(options.programs, '..', 'soak');
mkdirSync(out, { recursive: true });

const SCREEN = { width: 1280, height: 800 };
const NORMAL = { x: 100, y: 60, width: 1000, height: 640 };
const MAX_INCIDENTS = 25;

const resources = [];
async function release() {
  for (const resource of resources.reverse()) await Promise.resolve(resource()).catch(() => {});
  resources.length = 0;
}
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => release().then(() => process.exit(130)));

const display = await startDisplay(SCREEN);
resources.push(() => display.stop());
const bus = await startSessionBus();
resources.push(() => bus.stop());
const home = freshHome();
resources.push(() => home.remove());
const opener = installRecordingOpener(home);
const downloads = join(home.dirs.HOME, 'Descargas');
mkdirSync(downloads, { mode: 0o700 });
writeFileSync(join(home.dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Descargas"\n');
const stateDir = join(home.dirs.XDG_CONFIG_HOME, 'com.tovra.desktop');
const stateFile = join(stateDir, '.window-state.json');
mkdirSync(stateDir, { recursive: true });
const stateFileAtStart = JSON.stringify({ main: { ...NORMAL, prev_x: 0, prev_y: 0, maximized: false, visible: true,
  decorated: true, fullscreen: false } }, null, 2);
writeFileSync(stateFile, stateFileAtStart);

const web = await startDayWebApp({ port: Number(webUrl.port) });
resources.push(() => web.close());
await web.up();

const random = seededRandom(Number(options.seed));
const startedAt = Date.now();
const program = await startProgram({ executable: programs.tovra, display, bus, home, web });
resources.push(() => program.app.stop());
const ctx = { display, screen: SCREEN, program, web, opener, downloads, model: windowModel(NORMAL), firstPlace: NORMAL,
  random, cycle: 0, stateFile, stateFileAtStart, contentEnds: [], stats: {},
  profile: [join(home.dirs.XDG_DATA_HOME, 'com.tovra.desktop'), join(home.dirs.XDG_CACHE_HOME, 'com.tovra.desktop')] };

console.log(`soak of ${programs.tovra} (web app ${programs.web_url}), ${cycles} cycles, seed ${options.seed}, ` +
  `warm-up ${warmup}; samples in ${out}`);
console.log(tableHeader());
const samples = [];
const incidents = [];
const timings = new Map(Object.keys(DAY).map((name) => [name, { count: 0, totalMs: 0, maxMs: 0 }]));
const save = () => writeFileSync(join(out, 'samples.json'), JSON.stringify({ samples, incidents, timings: [...timings] }, null, 1));

async function sample() {
  const s = await takeSample(ctx, { cycle: ctx.cycle, startedAt });
  samples.push(s);
  console.log(tableRow(s));
  save();
  return s.faults.length === 0;
}

let healthy = await sample();
for (let block = 0; healthy && ctx.cycle < cycles; block++) {
  for (const name of blockOrder(random)) {
    ctx.cycle += 1;
    const started = Date.now();
    try {
      await DAY[name][1](ctx, block);
    } catch (error) {
      incidents.push({ cycle: ctx.cycle, name, message: error.message });
      console.log(`# cycle ${ctx.cycle}, ${name}: ${error.message}`);
      if (!program.app.running() || incidents.length > MAX_INCIDENTS || !(await recover(ctx))) { healthy = false; break; }
    }
    const t = timings.get(name);
    const ms = Date.now() - started;
    t.count += 1;
    t.totalMs += ms;
    t.maxMs = Math.max(t.maxMs, ms);
  }
  web.trimLog();
  if (healthy) healthy = await sample();
}

const ending = healthy ? await finish(ctx) : { faults: ['the run stopped early'] };
await release();

console.log('\ntime per kind of cycle (ms): count, mean, slowest');
for (const [name, t] of timings) if (t.count) console.log(`  ${name}: ${t.count}, ${Math.round(t.totalMs / t.count)}, ${t.maxMs}`);
console.log(`\nthe program's standard error:\n${stderrSummary(program.app.lines.stderr)}`);
const judgement = judge(samples, { warmup, bounds: BOUNDS });
console.log(`\n${formatGrowth(judgement, warmup)}`);
const faults = [...samples.flatMap((s) => s.faults.map((f) => `cycle ${s.cycle}: ${f}`)), ...ending.faults];
if (ctx.stats.doublePressesAgain) console.log(`\ndouble presses made again (the first taken for a press and a move): ${ctx.stats.doublePressesAgain}`);
console.log(`\nincidents (a cycle whose effect did not come): ${incidents.length}`);
for (const i of incidents) console.log(`  cycle ${i.cycle}, ${i.name}: ${i.message}`);
for (const f of faults) console.log(`FAULT ${f}`);
const pass = judgement.pass && faults.length === 0 && incidents.length <= MAX_INCIDENTS;
console.log(`\nverdict: ${pass ? 'PASS' : 'FAIL'} after ${ctx.cycle} cycles in ${((Date.now() - startedAt) / 60000).toFixed(0)} min`);
save();
process.exit(pass ? 0 : 1);
