// What the benchmarks share: Chromium's flags for this network, a fresh
// profile per start, stopping a program with everything it started, and the
// machine's idle time.
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { treePids } from './process_tree.mjs';

export const CHROMIUM_FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Fresh home and XDG folders under one temporary root, and the environment
// that points there. `env`: more variables for the program.
export function freshProfile(env = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tovra-bench-'));
  const programEnv = { ...process.env, ...env };
  for (const [variable, folder] of [
    ['HOME', 'home'], ['XDG_CONFIG_HOME', 'config'], ['XDG_DATA_HOME', 'data'],
    ['XDG_CACHE_HOME', 'cache'], ['XDG_STATE_HOME', 'state'], ['XDG_RUNTIME_DIR', 'runtime'],
  ]) {
    const path = join(root, folder);
    mkdirSync(path, { mode: 0o700 });
    programEnv[variable] = path;
  }
  return { root, env: programEnv };
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Ends the program and everything it started: the process group first, then
// any descendant that left it, each by its own id.
export async function stopTree(child) {
  const tree = treePids(child.pid);
  try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  for (let i = 0; i < 50 && tree.some(alive); i++) await sleep(100);
  for (const pid of tree.filter(alive)) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* gone meanwhile */ }
  }
  for (let i = 0; i < 50 && tree.some(alive); i++) await sleep(100);
}

// The machine's idle and total CPU time so far, in clock ticks.
export function cpuTicks() {
  const fields = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  return { idle: fields[3] + fields[4], total: fields.reduce((a, b) => a + b, 0) };
}
