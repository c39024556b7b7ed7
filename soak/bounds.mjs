// How fast memory may grow, per 1,000 cycles after the warm-up, before the
// soak calls it a leak (descriptors, threads and processes may not grow at
// all). Set from the first runs; see the README's soak section.
const MiB = 2 ** 20;

export const BOUNDS = {
  memory: 2 * MiB,
};
