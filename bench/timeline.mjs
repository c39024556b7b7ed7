// The timeline of one start: the marks a program writes to its TOVRA_TIMELINE
// file ("<CLOCK_MONOTONIC ns> <name>"; Node's process.hrtime is the same
// clock on Linux), the start of each process of its tree and what the
// stand-in and the pages saw, all in ms since the spawn; then the median of
// each mark over the runs and one typical run, as a table.
import { readFileSync, readdirSync } from 'node:fs';
import { commandName, statFields } from './process_tree.mjs';

const TICK_MS = 10;  // /proc's start times count clock ticks of 1/USER_HZ (100) s

// The marks of a timeline file, in ms since `spawnNs`; lines that are not a
// time and a name are skipped.
export function parseTimeline(text, spawnNs) {
  const marks = [];
  for (const line of text.split('\n')) {
    const match = /^(\d+) (.+)$/.exec(line);
    if (match) marks.push({ name: match[2], ms: Number(BigInt(match[1]) - spawnNs) / 1e6 });
  }
  return marks;
}

export function readTimeline(path, spawnNs) {
  try {
    return parseTimeline(readFileSync(path, 'utf8'), spawnNs);
  } catch (error) {
    if (error.code === 'ENOENT') return [];  // a program that writes no marks
    throw error;
  }
}

const startTicks = (pid) => Number(statFields(pid)[19]);  // starttime, field 22

// The children of a process, whichever of its threads started them.
function childrenOf(pid) {
  const children = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      const listed = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (listed) children.push(...listed.split(' ').map(Number));
    } catch {
      // the thread ended meanwhile (its children went to another thread)
    }
  }
  return children;
}

// Every process that `root`'s tree starts while `poll` is called, and which
// of them ended: a helper that dies and is started again shows as two
// starts and an end. A process is named by what it runs when last seen
// alive (right after its fork it is still a copy of its parent). Each poll
// reads only the tree's own /proc entries, so polling every few
// milliseconds costs the machine little. Starts are to within a clock tick
// (10 ms) of the fork; ends to within a poll.
export function watchProcesses(root, now) {
  const rootTicks = startTicks(root);
  const seen = new Map();  // pid → { name, startMs, endMs }
  const alive = (pid) => {
    try {
      return statFields(pid)[0] !== 'Z';
    } catch {
      return false;
    }
  };
  const poll = () => {
    const queue = [root];
    while (queue.length) {
      const pid = queue.shift();
      let children = [];
      try {
        children = childrenOf(pid);
      } catch {
        continue;  // it ended while it was read
      }
      for (const child of children) {
        queue.push(child);
        if (seen.has(child) && !alive(child)) continue;  // an exited one keeps its name
        try {
          const name = commandName(child);
          if (seen.has(child)) seen.get(child).name = name;
          else seen.set(child, { name, startMs: (startTicks(child) - rootTicks) * TICK_MS, endMs: null });
        } catch {
          // ended while it was read; a process never named is too short to matter here
        }
      }
    }
    for (const [pid, entry] of seen) {
      if (entry.endMs === null && !alive(pid)) entry.endMs = now();
    }
  };
  const marks = () => {
    const list = [];
    for (const { name, startMs, endMs } of seen.values()) {
      list.push({ name: `process started ${name}`, ms: startMs });
      if (endMs !== null) list.push({ name: `process ended ${name}`, ms: endMs });
    }
    return list;
  };
  return { poll, marks };
}

// What an address is to the run: the stand-in's start page, ping or web app
// page, or else the title bar's or the connection page's local page.
function kindOf(address, label) {
  let url;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  if (url.protocol === 'http:' || url.protocol === 'https:') {
    if (url.pathname === '/api/desktop/ping') return 'ping';
    if (url.pathname === '/start') return 'start page';
    if (url.pathname === '/') return 'web app';
    return url.pathname;
  }
  if (url.protocol === 'floor:' && url.host === 'start') return 'local start page';
  return label === 'titlebar' ? 'title bar page' : 'connection page';
}

// A mark's row: "<view> <event> (<what>)" with the address made a kind, and
// a number for the second and later marks of the same row in a run.
export function rowNames(marks) {
  const seen = new Map();
  return marks.map((mark) => {
    const words = mark.name.split(' ');
    const last = words[words.length - 1];
    let row = mark.name;
    if (words.length > 2 && /^[a-z][a-z0-9+.-]*:/.test(last)) {
      row = `${words.slice(0, -1).join(' ')} (${kindOf(last, words[0])})`;
    }
    const count = (seen.get(row) ?? 0) + 1;
    seen.set(row, count);
    return { row: count > 1 ? `${row} #${count}` : row, ms: mark.ms };
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// One program's timeline from its runs ([{ loaded, marks: [{ row, ms }] }]):
// each mark's median over the runs that had it, the time since the mark
// before it (medians), the mark in the typical run, the one whose load is
// nearest the median, and in the slowest run, headed by how many times the
// median its load took: where a slow start lost its time.
export function timelineTable(runs) {
  const middle = median(runs.map((r) => r.loaded));
  const typical = runs.reduce((best, r) => (Math.abs(r.loaded - middle) < Math.abs(best.loaded - middle) ? r : best));
  const slowest = runs.reduce((worst, r) => (r.loaded > worst.loaded ? r : worst));
  const byRow = new Map();
  for (const run of runs) {
    for (const { row, ms } of run.marks) {
      if (!byRow.has(row)) byRow.set(row, []);
      byRow.get(row).push(ms);
    }
  }
  const rows = [...byRow].map(([row, times]) => ({ row, times, median: median(times) }));
  rows.sort((a, b) => a.median - b.median);
  const lines = [`| mark | median | + | typical run | slowest run (${(slowest.loaded / middle).toFixed(2)}× the median) |`,
    '|---|---|---|---|---|'];
  const markIn = (run, row) => {
    const mark = run.marks.find((m) => m.row === row);
    return mark ? mark.ms.toFixed(0) : '–';
  };
  let before = 0;
  for (const { row, times, median: ms } of rows) {
    const partial = times.length < runs.length ? ` (in ${times.length} of ${runs.length} runs)` : '';
    lines.push(`| ${row}${partial} | ${ms.toFixed(0)} | ${(ms - before).toFixed(0)} | ${markIn(typical, row)} | ${markIn(slowest, row)} |`);
    before = ms;
  }
  return lines.join('\n');
}
