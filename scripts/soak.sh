#!/usr/bin/env bash
# `make soak`: a day of use in minutes (soak/soak.mjs). tovra is built with
# the release settings in a folder of its own, build/soak, against a
# loopback stand-in for the web app (port TOVRA_SOAK_PORT, 47891 unless
# set), so the shipped release build keeps its real web URL. The soak
# starts its own virtual display and session bus, and everything runs at a
# lower priority (nice 10): a run of thousands of cycles takes a while on a
# machine others use too. Reading the tree's physical pages needs root.
# Usage: scripts/soak.sh [options of soak/soak.mjs: --cycles N --warmup N --seed N --out DIR]
#
# --windows: the Windows build's smaller soak instead (soak/windows.mjs:
# the program with the fake WebView2 engine under Wine, in build/windows).
# Usage: scripts/soak.sh --windows [--cycles N --warmup N --block N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "${1:-}" = "--windows" ]; then
  shift
  cmake --preset windows >/dev/null
  nice -n 10 cmake --build build/windows -j "${JOBS:-2}" --target soak_win32
  exec nice -n 10 node soak/windows.mjs --build build/windows "$@"
fi
port=${TOVRA_SOAK_PORT:-47891}
soak_dir="$root/build/soak"
cmake --preset release -B "$soak_dir" -DTOVRA_URL="http://127.0.0.1:$port" >/dev/null
nice -n 10 cmake --build "$soak_dir" -j "${JOBS:-2}" --target tovra
exec nice -n 10 node soak/soak.mjs --programs "$soak_dir/bench-programs.json" "$@"
