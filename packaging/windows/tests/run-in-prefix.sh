#!/usr/bin/env bash
# Runs a Windows test executable in a Wine prefix of its own, on a virtual
# display with openbox:
#   run-in-prefix.sh PREFIX TEST.exe [ARGUMENTS...]
# Programs that an interrupted run left in the prefix are ended first (the
# prefix's wineserver and everything it serves).
set -uo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
prefix=$1; shift
wine=${TOVRA_WINE:-/usr/lib/wine/wine64}
if [ -f "$prefix/system.reg" ]; then
  WINEPREFIX=$prefix "${wine%/*}/wineserver" -k 2>/dev/null || true
fi
exec "$here/scripts/with-display.sh" "$here/scripts/wine-run.sh" "$prefix" "$@"
