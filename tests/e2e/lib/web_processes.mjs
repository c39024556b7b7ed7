// The engine's web processes of a running program: its live child
// processes that run WebKitWebProcess, found through /proc.
import { readFileSync, readdirSync } from 'node:fs';

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The command name may hold spaces and parentheses; state and parent follow it.
  const [state, parent] = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { state, parent: Number(parent) };
}

// The pids of the live web processes started by `parent`, lowest first.
export function webProcesses(parent) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { state, parent: p } = stat(entry);
      if (p !== parent || state === 'Z') continue;
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      if (command.endsWith('/WebKitWebProcess')) found.push(Number(entry));
    } catch {
      // The process ended while the table was read.
    }
  }
  return found.sort((a, b) => a - b);
}
