#!/usr/bin/env bash
# Runs a Windows executable under Wine in a private prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is made on first use, without prompts (no Mono or Gecko
# installer), under a lock so that parallel tests make it once. Console output
# comes back with Unix line ends, line by line as it comes, so test listings
# and logs read as on Linux.
set -uo pipefail
prefix=$1; shift
wine=${TOVRA_WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/system.reg" ]; then
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      # wineboot returns before the registry is written out; the server's
      # exit writes it.
      "${wine%/*}/wineserver" -w 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
  [ -f "$prefix/system.reg" ] || { echo "could not create the Wine prefix $prefix" >&2; exit 1; }
fi
"$wine" "$@" 2> >(stdbuf -oL tr -d '\r' >&2) | stdbuf -oL tr -d '\r'
status=${PIPESTATUS[0]}
wait
exit "$status"
