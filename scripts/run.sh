#!/usr/bin/env bash
# Starts Tovra. With a display it simply runs there; without one it starts a
# virtual display (Xvfb with openbox), runs the program on it, saves a
# screenshot after a few seconds and keeps running until the window is closed
# or Ctrl-C is pressed.
set -euo pipefail

exe=${1:?usage: scripts/run.sh <path of the tovra executable>}
[ -x "$exe" ] || { echo "no executable at $exe (build it first: make build)" >&2; exit 1; }

# Without a session bus of its own, the program gets a private one for its run.
with_bus=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  with_bus=(dbus-run-session --)
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "${with_bus[@]}" "$exe"
fi

echo "There is no display here${DISPLAY:+ (DISPLAY=$DISPLAY does not answer)}: running Tovra on a virtual display (Xvfb + openbox)."

number=99
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
export DISPLAY=":$number"

pids=()
cleanup() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'echo; echo "Stopping."; exit 130' INT TERM

Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

"${with_bus[@]}" "$exe" &
app=$!
pids+=("$app")

# Waits for the window, then gives the pages a few seconds to draw.
for _ in $(seq 150); do
  xdotool search --onlyvisible --name '^Tovra$' >/dev/null 2>&1 && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
sleep 5
if kill -0 "$app" 2>/dev/null; then
  shot="$(cd "$(dirname "$exe")" && pwd)/tovra-screenshot.png"
  import -window root "$shot"
  echo "Screenshot of the virtual display $DISPLAY: $shot"
  echo "Tovra keeps running there; close its window or press Ctrl-C to stop."
fi

status=0
wait "$app" || status=$?
exit "$status"
