// One sample of the program after a block of the day: each process of its
// tree by role (PSS, private memory, descriptors, threads), the tree's
// totals, the window as the window manager shows it, the window-state file,
// and a round trip through each view's page. Anything that ended or changed
// without the soak's doing is a fault, returned with the sample.
import { existsSync, lstatSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { measureTree, processFigures, treePids } from '../bench/process_tree.mjs';
import { setTimeout as delay } from 'node:timers/promises';
import { checkWindow, putBack, titleBarRoundTrip } from './window_actions.mjs';

// Before the figures are read: the window at its first place and size, and
// a moment for the engine's short-lived threads and connections to end.
const SETTLE_MS = 3000;

export const ROLES = ['ui', 'network', 'content', 'titlebar'];

// Bytes of the files under `path`.
function sizeOnDisk(path) {
  let info;
  try { info = lstatSync(path); } catch { return 0; }
  if (!info.isDirectory()) return info.isFile() ? info.size : 0;
  let total = 0;
  for (const entry of readdirSync(path)) total += sizeOnDisk(join(path, entry));
  return total;
}

export async function takeSample(ctx, { cycle, startedAt }) {
  const { program } = ctx;
  const faults = [];
  if (!program.app.running()) return { cycle, faults: [`the program ended: ${JSON.stringify(await program.app.exited)}`] };

  const roundTripMs = await program.roundTrip().catch((error) => { faults.push(`the page does not answer: ${error.message}`); return null; });
  const titleBarStarted = Date.now();
  const titleBarMs = await titleBarRoundTrip(ctx).then(() => Date.now() - titleBarStarted,
    (error) => { faults.push(`the title bar does not answer: ${error.message}`); return null; });
  await checkWindow(ctx, 'the sample').catch((error) => faults.push(`the window is lost: ${error.message}`));
  await putBack(ctx, ctx.firstPlace).catch((error) => faults.push(`the window is lost: ${error.message}`));
  await delay(SETTLE_MS);

  // The web processes and the network process are the ones the soak knows.
  const web = program.webProcesses().sort();
  const known = [program.roles.content, program.roles.titlebar].sort();
  if (JSON.stringify(web) !== JSON.stringify(known))
    faults.push(`web processes ${web.join(', ')}, not the views' ${known.join(', ')}: one ended on its own`);
  const network = program.networkProcesses();
  if (network.length !== 1 || network[0] !== program.roles.network)
    faults.push(`network processes ${network.join(', ')}, not ${program.roles.network}`);

  const byPid = new Map(Object.entries(program.roles).map(([role, pid]) => [pid, role]));
  const processes = {};
  const others = [];
  let zombies = 0;
  for (const pid of treePids(program.app.pid)) {
    const figures = processFigures(pid);
    if (!figures) continue;
    if (figures.state === 'Z') zombies += 1;
    const role = byPid.get(pid);
    if (role) processes[role] = figures;
    else others.push(figures);
  }
  const all = [...Object.values(processes), ...others];
  const tree = measureTree(program.app.pid);
  const stateFile = existsSync(ctx.stateFile) ? readFileSync(ctx.stateFile, 'utf8') : null;
  if (stateFile !== ctx.stateFileAtStart) faults.push('the window-state file changed while the program runs');
  // Every download was taken out of the folder: nothing else may be left there.
  const left = readdirSync(ctx.downloads);
  if (left.length) faults.push(`the download folder holds ${left.join(', ')}`);

  return {
    cycle,
    minutes: (Date.now() - startedAt) / 60000,
    processes,
    others: others.map((p) => `${p.name || '?'} (${p.state})`),
    totals: {
      processes: all.length,
      zombies,
      pssBytes: all.reduce((sum, p) => sum + p.pssBytes, 0),
      privateBytes: all.reduce((sum, p) => sum + p.privateBytes, 0),
      distinctBytes: tree.distinctBytes,
      fds: all.reduce((sum, p) => sum + p.fds, 0),
      threads: all.reduce((sum, p) => sum + p.threads, 0),
      // The program's own data and cache folders (cookies, storage, the
      // engine's disk cache).
      profileBytes: ctx.profile.reduce((sum, folder) => sum + sizeOnDisk(folder), 0),
    },
    window: { ...ctx.model.normal, maximized: ctx.model.maximized },
    roundTripMs,
    titleBarMs,
    faults,
  };
}
