#!/usr/bin/env bash
# Takes the software centres' screenshot of the real window: the program on
# a virtual display, with loopback as its only network, so that its
# connection page shows the web app as unreachable. The image is published
# with the web app at the address the metainfo gives.
# Usage (as root, for the private network): take-screenshot.sh EXECUTABLE OUTPUT_PNG
set -euo pipefail
exe=$(realpath -e "${1:?usage: take-screenshot.sh EXECUTABLE OUTPUT_PNG}")
out=$(realpath -m "${2:?usage: take-screenshot.sh EXECUTABLE OUTPUT_PNG}")
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts

if [ -z "${TOVRA_SHOT_INSIDE:-}" ]; then
  exec unshare --net env TOVRA_SHOT_INSIDE=1 bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$scripts/with-display.sh" dbus-run-session -- "$0" "$exe" "$out"
fi

home=$(mktemp -d)
trap 'kill "$app" 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 "$exe" 2>/dev/null &
app=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --pid "$app" --name '^Tovra$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no Tovra window" >&2; exit 1; }
# The connection page's first ping fails at once here, and the offline card
# follows: wait until the middle of the window has more than a background's
# few colours, then give the card's entrance a moment to end.
for _ in $(seq 120); do
  import -window "$window" "png:$home/probe.png"
  colours=$(convert "$home/probe.png" -gravity center -crop 400x300+0+0 -format %k info:)
  [ "$colours" -gt 100 ] && break
  sleep 0.5
done
sleep 3
import -window "$window" -strip "png:$out"
echo "$out: $(identify -format '%wx%h' "$out")"
