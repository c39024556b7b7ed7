#!/usr/bin/env bash
# The checks of the fresh-root test, run inside the fresh root by
# fresh-root-test.sh in three steps:
#   checks.sh install DEB   apt installs the desktop's own tools, then the package
#   checks.sh run           the installed program on a virtual display (no network but loopback)
#   checks.sh remove        apt removes the package; the user's files stay
set -uo pipefail
user=tester
home=/home/$user
app=com.tovra.desktop
link_message='[desktop] sign-in link without a sign-in in progress'
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
finish() { [ "$failures" -eq 0 ] || exit 1; echo "$1"; }
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The user's files that removing the package must leave alone, with their digests.
user_files() { (cd "$home" && find .config/$app .local/share/$app -type f -print0 | sort -z | xargs -0 -r sha256sum); }

step_install() {
  local deb=$1 t
  t=$SECONDS
  apt-get update -qq || die "apt-get update"
  # What a desktop has before the package comes: a display, the freedesktop
  # tools that open links and keep the handler cache, a session bus.
  apt-get install -y -qq --no-install-recommends xvfb xauth xdg-utils desktop-file-utils \
    dbus-daemon dbus-bin x11-utils >/tmp/tools.log 2>&1 || die "installing the desktop's tools: $(tail -n 20 /tmp/tools.log)"
  echo "apt-get update and the desktop's tools took $((SECONDS - t)) s"
  installed libwebkit2gtk-4.1-0 && fail "the root had the engine before the package came"
  t=$SECONDS
  # The user's own command; apt brings the runtime libraries.
  apt-get install -y "$deb" >/tmp/install.log 2>&1 || die "apt-get install $deb: $(tail -n 30 /tmp/install.log)"
  echo "apt-get install of the package took $((SECONDS - t)) s and brought $(grep -c '^Setting up' /tmp/install.log) packages"
  for pkg in tovra libwebkit2gtk-4.1-0 libgtk-3-0; do installed "$pkg" || fail "$pkg is not installed"; done
  [ -x /usr/bin/tovra ] || fail "no /usr/bin/tovra"
  useradd --create-home --shell /bin/bash "$user" || fail "useradd"
  finish "installed"
}

# Replaces the shell by the command, run as the user with the session bus of
# the run: `(exec_as_user CMD) &` leaves the command's own PID in $!.
exec_as_user() {
  exec setpriv --reuid="$user" --regid="$user" --init-groups -- env -i HOME="$home" USER="$user" LANG=C.UTF-8 \
    PATH=/usr/bin:/bin DISPLAY=:7 XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" NO_AT_BRIDGE=1 "$@"
}
as_user() { (exec_as_user "$@"); }

inspector_listing() {  # the engine's list of inspectable views, over plain HTTP
  exec 3<>/dev/tcp/127.0.0.1/9222 || return 1
  printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  cat <&3
  exec 3<&-
}
shows_connection_page() { inspector_listing 2>/dev/null | grep -q 'tovra-app://tovra.localhost/index.html'; }
# Gone, or a zombie not yet reaped by this shell.
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
has_window() { xwininfo -display :7 -root -tree 2>/dev/null | grep -q '"Tovra"'; }
link_messages_are() { [ "$(grep -cxF "$link_message" /tmp/tovra.err)" = "$1" ]; }

step_run() {
  runtime=/tmp/runtime-$user
  install -d -o "$user" -m 700 "$runtime"
  Xvfb :7 -screen 0 1280x800x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
  local xvfb=$!
  wait_for 100 test -e /tmp/.X11-unix/X7 || die "Xvfb did not start"
  local address
  address=$(setpriv --reuid="$user" --regid="$user" --init-groups -- dbus-daemon --session --fork --print-address=1 --print-pid=2 2>/tmp/bus.pid) \
    || die "no session bus"
  bus=$address

  # The desktop names the package's entry as the tovra link handler.
  local handler
  handler=$(as_user xdg-mime query default x-scheme-handler/tovra)
  [ "$handler" = "$app.desktop" ] || fail "xdg-mime names '$handler' for tovra links"

  # The program starts on its connection page (the web app is out of reach here).
  (exec_as_user env WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:9222 tovra >/tmp/tovra.out 2>/tmp/tovra.err) &
  local pid=$!
  wait_for 600 has_window || fail "no Tovra window after 60 s"
  wait_for 600 shows_connection_page || fail "the content view does not show the connection page: $(inspector_listing 2>&1 | grep -o 'targeturl">[^<]*' | tr '\n' ' ')"

  # A tovra link opened through the desktop reaches the running instance;
  # xdg-open returns the status of the launch it made.
  local status
  as_user xdg-open 'tovra://auth?code=fresh-root-1' >/tmp/xdg-open.log 2>&1
  status=$?
  [ "$status" = 0 ] || fail "xdg-open of a tovra link ended with $status: $(cat /tmp/xdg-open.log)"
  wait_for 200 link_messages_are 1 || fail "the running instance did not get the link opened by xdg-open"
  # A second launch hands its link over and ends with status 0.
  as_user timeout 30 tovra 'tovra://auth?code=fresh-root-2' >/tmp/second.log 2>&1
  status=$?
  [ "$status" = 0 ] || fail "the second launch ended with $status: $(cat /tmp/second.log)"
  wait_for 200 link_messages_are 2 || fail "the running instance did not get the second launch's link"
  kill -0 "$pid" 2>/dev/null || fail "the first instance is gone"

  # Ending the program writes the window state; the engine has written web data.
  kill -TERM "$pid"
  if wait_for 200 ended "$pid"; then
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "the program ended with $status on SIGTERM: $(cat /tmp/tovra.err)"
  else
    fail "the program did not end on SIGTERM"
  fi
  [ -s "$home/.config/$app/.window-state.json" ] || fail "no window state at $home/.config/$app/.window-state.json"
  [ -d "$home/.local/share/$app" ] || fail "no web data at $home/.local/share/$app"
  user_files >/tmp/user-files.before
  kill "$(cat /tmp/bus.pid)" 2>/dev/null
  kill "$xvfb"
  finish "the installed program ran: window, connection page, link hand-off, second launch"
}

step_remove() {
  apt-get remove -y tovra >/tmp/remove.log 2>&1 || { tail /tmp/remove.log; fail "apt-get remove tovra"; }
  installed tovra && fail "tovra is still installed"
  for path in /usr/bin/tovra /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml; do
    [ -e "$path" ] && fail "$path is still there"
  done
  user_files >/tmp/user-files.after
  cmp -s /tmp/user-files.before /tmp/user-files.after \
    || fail "the user's files changed: $(diff /tmp/user-files.before /tmp/user-files.after)"
  [ -s /tmp/user-files.after ] || fail "no user files were kept"
  finish "removed; the user's window state and web data stay"
}

case ${1:-} in
  install) step_install "$2" ;;
  run) step_run ;;
  remove) step_remove ;;
  *) echo "usage: $0 install DEB | run | remove" >&2; exit 2 ;;
esac
