#!/usr/bin/env bash
# Runs a command beside a helper that makes pointer drags in the X server for
# it (Wine's resizing and moving follow the X pointer, which input made
# inside Wine does not move):
#   with-pointer-helper.sh COMMAND [ARGUMENTS...]
# The command writes "x1 y1 x2 y2" into NAME.drag in the folder named by
# TOVRA_POINTER_REQUESTS; the helper presses the primary button at (x1, y1),
# moves to (x2, y2) as a person would, lets go and then writes NAME.done.
set -uo pipefail
requests=$(mktemp -d "${TMPDIR:-/tmp}/tovra-pointer.XXXXXX")
export TOVRA_POINTER_REQUESTS="$requests"

serve() {
  while :; do
    for request in "$requests"/*.drag; do
      [ -e "$request" ] || continue
      # Written on Windows: the line ends with CR LF.
      read -r x1 y1 x2 y2 < <(tr -d '\r' < "$request")
      xdotool mousemove --sync "$x1" "$y1"
      sleep 0.15
      xdotool mousedown 1
      sleep 0.4
      for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove "$(( x1 + (x2 - x1) * step / 10 ))" "$(( y1 + (y2 - y1) * step / 10 ))"
        sleep 0.04
      done
      sleep 0.4
      xdotool mouseup 1
      sleep 0.2
      rm -f "$request"
      : > "${request%.drag}.done"
    done
    sleep 0.05
  done
}
serve &
helper=$!
trap 'kill "$helper" 2>/dev/null; wait "$helper" 2>/dev/null; rm -rf "$requests"' EXIT
"$@"
