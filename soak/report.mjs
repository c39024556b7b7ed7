// The soak's figures and verdict: the samples as a table, each figure's
// growth per 1,000 cycles after the warm-up (a least-squares line through
// the samples), and which figures grow without bound. Counts (descriptors,
// threads, processes) may not grow at all; memory may not grow steadily
// faster than its bound.
const MiB = 2 ** 20;
const ROLES = ['ui', 'network', 'content', 'titlebar'];
const ROLE_NAMES = { ui: 'UI process', network: 'network process', content: 'content view', titlebar: 'title bar' };

// The figures the verdict judges: the whole tree and the two processes that
// live as long as the program (the web processes are replaced when they end).
export function seriesOf(samples) {
  const series = new Map();
  const add = (name, kind, pick) => series.set(name, { kind, points: samples.map((s) => [s.cycle, pick(s)]) });
  for (const role of ['ui', 'network']) {
    add(`${ROLE_NAMES[role]} PSS`, 'memory', (s) => s.processes[role]?.pssBytes);
    add(`${ROLE_NAMES[role]} private`, 'memory', (s) => s.processes[role]?.privateBytes);
    add(`${ROLE_NAMES[role]} descriptors`, 'count', (s) => s.processes[role]?.fds);
    add(`${ROLE_NAMES[role]} threads`, 'count', (s) => s.processes[role]?.threads);
  }
  add('tree PSS', 'memory', (s) => s.totals.pssBytes);
  add('tree distinct pages', 'memory', (s) => s.totals.distinctBytes);
  add('tree descriptors', 'count', (s) => s.totals.fds);
  // The web processes' pools of threads grow and shrink with their work, and
  // the processes are replaced when they end: shown, judged in the two above.
  add('tree threads', 'info', (s) => s.totals.threads);
  add('processes', 'count', (s) => s.totals.processes);
  add('profile on disk', 'memory', (s) => s.totals.profileBytes);
  return series;
}

// Least-squares line through [x, y] points: slope, and r² for how well it fits.
export function fit(points) {
  const n = points.length;
  if (n < 2) return { slope: 0, r2: 0 };
  const mx = points.reduce((a, [x]) => a + x, 0) / n;
  const my = points.reduce((a, [, y]) => a + y, 0) / n;
  let sxy = 0, sxx = 0, syy = 0;
  for (const [x, y] of points) {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) ** 2;
    syy += (y - my) ** 2;
  }
  const slope = sxx ? sxy / sxx : 0;
  return { slope, r2: sxx && syy ? (sxy * sxy) / (sxx * syy) : 0 };
}

// Growth after the warm-up. A figure grows when its floor has risen (the
// least value of the last quarter of the samples above the least of the
// first quarter) along a rising line; memory fails only when that line also
// rises faster than its bound (bytes per 1,000 cycles) and the whole band
// has moved (the last quarter's least value above the first quarter's
// greatest), so that the engine's caches filling up and emptying again
// pass while a steady leak does not.
export function judge(samples, { warmup, bounds }) {
  return judgeSeries(seriesOf(samples.filter((s) => s.cycle >= warmup && s.totals)), { bounds });
}

// The same for any named series: { kind: 'count' | 'memory' | 'info', points,
// bytes }. A figure of kind 'info' is shown and never judged.
export function judgeSeries(series, { bounds }) {
  const rows = [];
  for (const [name, { kind, points, bytes = kind === 'memory' }] of series) {
    const valid = points.filter(([, y]) => Number.isFinite(y));
    if (valid.length < 4) {
      rows.push({ name, kind, bytes, per1000: null, grows: false, fails: false, note: 'too few samples' });
      continue;
    }
    const quarter = Math.max(1, Math.floor(valid.length / 4));
    const first = valid.slice(0, quarter).map(([, y]) => y);
    const last = valid.slice(-quarter).map(([, y]) => y);
    const { slope, r2 } = fit(valid);
    const per1000 = slope * 1000;
    const floorRose = Math.min(...last) > Math.min(...first);
    const bandMoved = Math.min(...last) > Math.max(...first);
    const grows = floorRose && per1000 > 0;
    const bound = kind === 'memory' ? bounds[name] ?? bounds.memory : 0;
    const fails = kind === 'count' ? grows : kind === 'memory' && grows && bandMoved && per1000 > bound;
    rows.push({ name, kind, bytes, first: valid[0][1], last: valid.at(-1)[1], per1000, r2, bound, grows, fails });
  }
  return { rows, pass: !rows.some((r) => r.fails) };
}

const mib = (bytes) => (bytes === undefined || bytes === null ? '—' : (bytes / MiB).toFixed(1));
const value = (r, v) => (v === undefined || v === null ? '—' : r.bytes ? mib(v) : String(v));

export function formatGrowth({ rows }, warmup) {
  const lines = [`growth after the first ${warmup} cycles (memory in MiB):`, '',
    '| figure | after warm-up | last | per 1,000 cycles | r² | bound | verdict |', '|---|---|---|---|---|---|---|'];
  for (const r of rows) {
    if (r.per1000 === null) { lines.push(`| ${r.name} | | | | | | ${r.note} |`); continue; }
    const per = r.bytes ? (r.per1000 / MiB).toFixed(2) : r.per1000.toFixed(2);
    const bound = r.kind === 'memory' ? mib(r.bound) : r.kind === 'count' ? 'none' : 'not judged';
    const verdict = r.kind === 'info' ? 'shown only' : r.fails ? 'GROWS' : r.grows ? 'rises within bound' : 'bounded';
    lines.push(`| ${r.name} | ${value(r, r.first)} | ${value(r, r.last)} | ${per} | ${r.r2.toFixed(2)} | ${bound} | ${verdict} |`);
  }
  return lines.join('\n');
}

// One row per sample: PSS / private memory (MiB), descriptors / threads.
export function tableHeader() {
  const roles = ROLES.map((r) => `${ROLE_NAMES[r]} PSS/priv, fds/thr`).join(' | ');
  return `| cycle | min | procs | tree PSS | distinct | fds | threads | ${roles} | disk | page ms | bar ms |\n` +
    `|${'---|'.repeat(10 + ROLES.length)}`;
}

export function tableRow(s) {
  if (!s.totals) return `| ${s.cycle} | ${s.faults.join('; ')} |`;
  const roles = ROLES.map((r) => {
    const p = s.processes[r];
    return p ? `${mib(p.pssBytes)}/${mib(p.privateBytes)}, ${p.fds}/${p.threads}` : '—';
  }).join(' | ');
  const t = s.totals;
  return `| ${s.cycle} | ${s.minutes.toFixed(0)} | ${t.processes} | ${mib(t.pssBytes)} | ${mib(t.distinctBytes)} | ` +
    `${t.fds} | ${t.threads} | ${roles} | ${mib(t.profileBytes)} | ${s.roundTripMs ?? '—'} | ${s.titleBarMs ?? '—'} |`;
}
