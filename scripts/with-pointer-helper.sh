#!/usr/bin/env bash
# Runs a command beside a helper that presses, moves and releases the
# pointer in the X server for it (Wine's resizing and moving follow the X
# pointer, which input made inside Wine does not move):
#   with-pointer-helper.sh COMMAND [ARGUMENTS...]
# The command writes requests into the folder named by TOVRA_POINTER_REQUESTS:
# NAME.press with "x y" (move there, press the primary button) and then
# NAME.release with "x y" (move there as a person would, release); the
# helper answers each by writing NAME.done.
set -uo pipefail
requests=$(mktemp -d "${TMPDIR:-/tmp}/tovra-pointer.XXXXXX")
export TOVRA_POINTER_REQUESTS="$requests"

serve() {
  while :; do
    for request in "$requests"/*.press "$requests"/*.release; do
      [ -e "$request" ] || continue
      # Written on Windows: the line ends with CR LF.
      read -r x y < <(tr -d '\r' < "$request")
      case "$request" in
        *.press)
          xdotool mousemove --sync "$x" "$y" mousedown 1 ;;
        *.release)
          read -r x0 y0 < <(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd' ')
          for step in 1 2 3 4 5; do
            xdotool mousemove "$(( x0 + (x - x0) * step / 5 ))" "$(( y0 + (y - y0) * step / 5 ))"
            sleep 0.03
          done
          xdotool mouseup 1 ;;
      esac
      rm -f "$request"
      : > "${request%.*}.done"
    done
    sleep 0.05
  done
}
serve &
helper=$!
trap 'kill "$helper" 2>/dev/null; wait "$helper" 2>/dev/null; rm -rf "$requests"' EXIT
"$@"
