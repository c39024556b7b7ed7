// The soak's verdict on figures whose answer is known: what stays within
// its noise passes, a count whose floor rises fails, memory fails only when
// it grows steadily faster than its bound, and the warm-up is left out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fit, judge } from '../report.mjs';

const MiB = 2 ** 20;

// Samples every 100 cycles with every figure from `figures(cycle, i)`.
function samples(count, figures) {
  return Array.from({ length: count }, (_, i) => {
    const cycle = i * 100;
    const f = { pss: 50 * MiB, private: 30 * MiB, fds: 40, threads: 20, processes: 4, ...figures(cycle, i) };
    const process = { pssBytes: f.pss, privateBytes: f.private, fds: f.fds, threads: f.threads };
    return {
      cycle,
      processes: { ui: process, network: { ...process } },
      totals: { processes: f.processes, pssBytes: f.pss * 2, distinctBytes: f.pss * 2, fds: f.fds * 2, threads: f.threads * 2 },
      faults: [],
    };
  });
}

const verdict = (list, bounds = { memory: 2 * MiB }, warmup = 1000) => judge(list, { warmup, bounds });
const row = (judged, name) => judged.rows.find((r) => r.name === name);
const noise = (i, size) => ((i * 7919) % 5) - 2 > 0 ? size : -size;  // a fixed jitter

test('a line through known points', () => {
  assert.deepEqual(fit([[0, 1], [1000, 3], [2000, 5]]), { slope: 0.002, r2: 1 });
  assert.equal(fit([[0, 4], [1000, 4]]).slope, 0);
});

test('figures that only jitter pass', () => {
  const judged = verdict(samples(51, (c, i) => ({ fds: 40 + (i % 3), threads: 20 + (i % 2), pss: 50 * MiB + noise(i, MiB) })));
  assert.equal(judged.pass, true, JSON.stringify(judged.rows.filter((r) => r.fails)));
});

test('descriptors whose floor rises by one every 1,000 cycles fail', () => {
  const judged = verdict(samples(51, (c, i) => ({ fds: 40 + Math.floor(c / 1000) + (i % 2) })));
  assert.equal(judged.pass, false);
  assert.equal(row(judged, 'UI process descriptors').fails, true);
  assert.equal(row(judged, 'UI process threads').fails, false);
});

test('one more process for good fails', () => {
  const judged = verdict(samples(51, (c) => ({ processes: c > 3000 ? 5 : 4 })));
  assert.equal(row(judged, 'processes').fails, true);
});

test('memory that grows steadily past its bound fails; below it, it passes', () => {
  const leak = (perThousand) => samples(51, (c, i) => ({ private: 30 * MiB + (c / 1000) * perThousand + noise(i, 0.2 * MiB) }));
  assert.equal(row(verdict(leak(3 * MiB)), 'UI process private').fails, true);
  const slow = row(verdict(leak(1 * MiB)), 'UI process private');
  assert.equal(slow.fails, false);
  assert.equal(slow.grows, true);
  assert.ok(Math.abs(slow.per1000 - MiB) < 0.1 * MiB, `${slow.per1000 / MiB} MiB per 1,000 cycles`);
});

test('a bound of its own for one figure wins over the common one', () => {
  const list = samples(51, (c) => ({ pss: 50 * MiB + (c / 1000) * 3 * MiB }));
  assert.equal(row(verdict(list, { memory: 2 * MiB, 'UI process PSS': 4 * MiB }), 'UI process PSS').fails, false);
  assert.equal(row(verdict(list, { memory: 2 * MiB }), 'UI process PSS').fails, true);
});

test('caches that fill and stay full pass; the warm-up is not judged', () => {
  // Steep for the first 1,000 cycles, then a level band.
  const list = samples(51, (c, i) => ({ pss: 50 * MiB + Math.min(c, 1000) * 20 * 1024 + noise(i, 0.5 * MiB),
    fds: c < 1000 ? 30 + c / 100 : 40 + (i % 2) }));
  assert.equal(verdict(list).pass, true);
  assert.equal(verdict(list, undefined, 0).pass, false);
});

test('memory that rises and falls again within a band passes, however steep', () => {
  const list = samples(51, (c, i) => ({ pss: 50 * MiB + (i % 10) * 2 * MiB }));
  assert.equal(row(verdict(list), 'UI process PSS').fails, false);
});
