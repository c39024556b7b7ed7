// How fast memory may grow, per 1,000 cycles after the warm-up, before the
// soak calls it a leak (descriptors, threads and processes may not grow at
// all). Set from the first 5,000-cycle runs (README, "A day of use"):
// - private memory (the pages a process wrote that no other maps) of the UI
//   and network processes rose by at most 0.06 MiB per 1,000 cycles there;
//   0.5 MiB fails a leak of about 500 bytes per cycle.
// - PSS and the tree's distinct pages move by several MiB from one sample to
//   the next with whatever else runs on the machine (shared libraries,
//   other WebKit programs); they fail only when they grow faster than
//   4 MiB per 1,000 cycles and their whole band has moved up.
// - the profile on disk (cookies, storage, the engine's disk cache), whose
//   cache the engine caps and the sign-in clears.
const MiB = 2 ** 20;

export const BOUNDS = {
  memory: 4 * MiB,
  'UI process private': 0.5 * MiB,
  'network process private': 0.5 * MiB,
  'profile on disk': 1 * MiB,
};
