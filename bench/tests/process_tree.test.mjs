// The benchmark's memory reading on a process tree whose answer is known: a
// perl process holding 64 MiB and a forked child that either shares those
// pages copy-on-write or rewrites its own copy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { measureTree, processFigures, treePids } from '../process_tree.mjs';

const MiB = 2 ** 20;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts the tree and resolves once the child has done its part.
async function startTree(childRewrites) {
  const script = `
    $| = 1;
    my $size = shift;  # not a constant, which perl would keep a second copy of
    my $block = "a" x $size;
    my $pid = fork();
    if ($pid == 0) { $block =~ tr/a/b/ if ${childRewrites ? 1 : 0}; print "child ready\\n"; sleep 60; exit 0; }
    sleep 60;`;
  const perl = spawn('perl', ['-e', script, String(64 * MiB)], { detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    perl.stdout.on('data', (data) => { if (String(data).includes('child ready')) resolve(); });
    perl.on('error', reject);
    perl.on('exit', () => reject(new Error('perl ended early')));
  });
  return perl;
}

function rssBytes(pid) {
  return Number(/^Rss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]) * 1024;
}

for (const { name, childRewrites, distinct } of [
  { name: 'pages shared copy-on-write count once', childRewrites: false, distinct: [64, 80] },
  { name: 'a rewritten copy counts twice', childRewrites: true, distinct: [128, 144] },
]) {
  test(name, { skip: process.getuid() !== 0 && 'page frame numbers need root' }, async () => {
    const perl = await startTree(childRewrites);
    try {
      const tree = treePids(perl.pid);
      assert.equal(tree.length, 2, 'the parent and its child');
      const memory = measureTree(perl.pid);
      assert.equal(memory.processes, 2);
      // Each process alone holds the block either way.
      const rss = tree.map(rssBytes).reduce((a, b) => a + b, 0);
      assert.ok(rss >= 128 * MiB, `resident sum ${rss / MiB} MiB`);
      const mib = memory.distinctBytes / MiB;
      assert.ok(mib >= distinct[0] && mib <= distinct[1], `distinct pages ${mib.toFixed(1)} MiB`);
      // PSS splits the shared pages between the two, so the tree's sum comes
      // back to about the same figure.
      assert.ok(Math.abs(memory.pssBytes - memory.distinctBytes) < 8 * MiB,
        `PSS ${(memory.pssBytes / MiB).toFixed(1)} MiB against ${mib.toFixed(1)} MiB`);
      // Private: the block counts for the child that rewrote its copy only.
      const child = processFigures(tree[1]);
      const privateMiB = child.privateBytes / MiB;
      assert.ok(childRewrites ? privateMiB >= 64 : privateMiB < 16, `the child's private memory ${privateMiB.toFixed(1)} MiB`);
      assert.ok(child.fds >= 3 && child.threads === 1 && child.name === 'perl', JSON.stringify(child));
    } finally {
      process.kill(-perl.pid, 'SIGKILL');
      await sleep(50);
    }
  });
}
