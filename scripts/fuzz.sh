#!/usr/bin/env bash
# Longer fuzzing sessions than the short one of `make test`.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS   (BUILD_DIR configured with TOVRA_FUZZ=ON)
set -euo pipefail
build=${1:?usage: scripts/fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: scripts/fuzz.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")/.." && pwd)
fuzzer="$build/url/fuzz/url_fuzzer"
if [ ! -x "$fuzzer" ]; then
  echo "no fuzzer at $fuzzer: configure $build with TOVRA_FUZZ=ON and clang" >&2
  exit 1
fi
# The corpus grows across runs in the build directory.
exec "$here/url/fuzz/seed_and_run.sh" "$fuzzer" "$build/url/fuzz/corpus" \
  "$here/../shared/testdata/wpt-url" "$seconds"
