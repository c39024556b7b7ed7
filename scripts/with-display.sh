#!/usr/bin/env bash
# Runs a command on a private virtual display with openbox as window manager
# (a Win32 window under Wine needs one: without it each hide, minimize or
# destroy waits about 2 s), then stops both:
#   with-display.sh COMMAND [ARGUMENTS...]
set -uo pipefail
display=""
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
stop() {
  [ -n "${openbox:-}" ] && kill "$openbox" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap stop EXIT
for _ in $(seq 1 300); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
openbox=$!
# openbox owns the window manager selection once it runs.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
"$@"
