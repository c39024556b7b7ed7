#!/usr/bin/env bash
# `make bench`: the startup and memory benchmark (bench/startup.mjs) under a
# virtual display and a private session bus. tovra is built with the release
# settings in a folder of its own, build/bench, against the loopback stand-in
# for the web app, so the shipped release build keeps its real web URL.
# Usage: scripts/bench.sh [RELEASE_BUILD_DIR] [options of bench/startup.mjs]
# Reading physical page numbers needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-build/release}
[ $# -gt 0 ] && shift
port=${TOVRA_BENCH_PORT:-47890}
bench_dir="$root/build/bench"
cd "$root"

if [ -f "$release/bench-programs.json" ]; then
  shipped=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).tovra)' "$release/bench-programs.json")
  [ -n "$shipped" ] && [ -f "$shipped" ] && echo "release executable: $(stat -c %s "$shipped") bytes ($shipped)"
fi

cmake --preset release -B "$bench_dir" -DTOVRA_URL="http://127.0.0.1:$port" >/dev/null
cmake --build "$bench_dir" -j "${JOBS:-2}" --target tovra tovra-floor

exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- node bench/startup.mjs --programs "$bench_dir/bench-programs.json" "$@"
