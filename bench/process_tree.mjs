// The memory of a program and every process it started, found through the
// parent links in /proc. Reported two ways: PSS from smaps_rollup, and
// distinct physical pages, each page frame that any process of the tree
// maps counted once (from /proc/PID/pagemap, whose frame numbers only root
// can read). PSS shifts with whatever else shares those pages on the
// machine; the distinct page count does not.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';

const PAGE = 4096;

// The fields of /proc/PID/stat from the state (field 3) on: the command
// name before them may hold spaces and parentheses.
export function statFields(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

const parentOf = (pid) => Number(statFields(pid)[1]);

// The executable's name; some programs write their whole command line over
// the first argument, spaces and all.
export function commandName(pid) {
  const first = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].split(' ')[0];
  return first.slice(first.lastIndexOf('/') + 1) || readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

// The process `root` and all its descendants.
export function treePids(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = parentOf(entry);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // The process ended while the table was read.
    }
  }
  const tree = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

const TICKS_PER_SECOND = 100;  // USER_HZ on Linux

// User and system CPU time of one process so far, in milliseconds.
export function cpuMs(pid) {
  const fields = statFields(pid);
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;  // utime, stime
}

// The same for the whole process tree.
export function treeCpuMs(root) {
  let total = 0;
  for (const pid of treePids(root)) {
    try {
      total += cpuMs(pid);
    } catch {
      // The process ended while the table was read.
    }
  }
  return total;
}

function rollupBytes(rollup, field) {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup);
  return match ? Number(match[1]) * 1024 : 0;
}

function pssBytes(pid) {
  return rollupBytes(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'), 'Pss');
}

// What one process holds now: PSS, its private memory (the pages it wrote
// that no other process maps: heap, stacks; clean file pages that it alone
// happens to map are left out, as they turn shared whenever another program
// reads the same library), open file descriptors and threads; null when it
// ended meanwhile. A zombie has no memory and no descriptors left.
export function processFigures(pid) {
  try {
    const state = statFields(pid)[0];
    const threads = Number(/^Threads:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
    if (state === 'Z') return { pid, name: '', state, pssBytes: 0, privateBytes: 0, fds: 0, threads };
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return {
      pid,
      name: commandName(pid),
      state,
      pssBytes: rollupBytes(rollup, 'Pss'),
      privateBytes: rollupBytes(rollup, 'Private_Dirty'),
      fds: readdirSync(`/proc/${pid}/fd`).length,
      threads,
    };
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ESRCH') return null;
    throw error;
  }
}

// The mappings that hold any resident page; reading the page map of the
// others (the engines reserve tens of gigabytes of address space) finds
// nothing.
function residentRanges(pid) {
  const ranges = [];
  let range = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
    if (head) {
      range = { start: parseInt(head[1], 16), end: parseInt(head[2], 16) };
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss && range && Number(rss[1]) > 0) ranges.push(range);
  }
  return ranges;
}

// Adds the frame numbers of the present pages of `pid` to `frames`;
// returns false when the kernel hid them (not root).
function addFrames(pid, frames) {
  const fd = openSync(`/proc/${pid}/pagemap`, 'r');
  let sawFrame = false;
  let sawPresent = false;
  try {
    const chunk = Buffer.alloc(8 * 65536);
    for (const { start, end } of residentRanges(pid)) {
      for (let page = start / PAGE; page < end / PAGE;) {
        const count = Math.min(65536, end / PAGE - page);
        const read = readSync(fd, chunk, 0, count * 8, page * 8);
        for (let at = 0; at + 8 <= read; at += 8) {
          const high = chunk.readUInt32LE(at + 4);
          if ((high & 0x80000000) === 0) continue;  // not present
          sawPresent = true;
          const frame = (high & 0x7fffff) * 2 ** 32 + chunk.readUInt32LE(at);
          if (frame !== 0) sawFrame = true;
          frames.add(frame);
        }
        page += count;
      }
    }
  } finally {
    closeSync(fd);
  }
  return sawFrame || !sawPresent;
}

// With `perProcess`, also each process's own share: its command, CPU time,
// PSS and the pages no other process of the tree maps.
export function measureTree(root, { perProcess = false } = {}) {
  const frames = new Set();
  const owners = perProcess ? new Map() : null;  // frame → pid, or 0 when shared
  const parts = [];
  let pss = 0;
  let processes = 0;
  for (const pid of treePids(root)) {
    try {
      const own = perProcess ? new Set() : frames;
      const part = { pid, name: perProcess ? commandName(pid) : '', pssBytes: pssBytes(pid), cpuMs: perProcess ? cpuMs(pid) : 0 };
      if (!addFrames(pid, own)) throw new Error('page frame numbers are hidden; run as root');
      if (perProcess) {
        for (const frame of own) {
          frames.add(frame);
          owners.set(frame, owners.has(frame) && owners.get(frame) !== pid ? 0 : pid);
        }
        parts.push(part);
      }
      pss += part.pssBytes;
      processes += 1;
    } catch (error) {
      if (error.code !== 'ENOENT' && error.code !== 'ESRCH') throw error;
    }
  }
  const result = { distinctBytes: frames.size * PAGE, pssBytes: pss, processes };
  if (perProcess) {
    const unique = new Map();
    for (const pid of owners.values()) if (pid) unique.set(pid, (unique.get(pid) ?? 0) + PAGE);
    result.parts = parts.map((part) => ({ ...part, uniqueBytes: unique.get(part.pid) ?? 0 }));
  }
  return result;
}
