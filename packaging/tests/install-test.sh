#!/usr/bin/env bash
# Installs the build twice and checks what lands: a staged install under
# DESTDIR (what a package build does), and a real install into a prefix with
# a space in it, through whose desktop entry a tovra link must reach the
# executable as its one argument.
# Usage: install-test.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=${2:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
app=com.tovra.desktop

png_size() {  # width x height from a PNG's header
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

check_tree() {  # root of the installed prefix
  local root=$1
  [ -x "$root/bin/tovra" ] || fail "no executable at $root/bin/tovra"
  local entry="$root/share/applications/$app.desktop"
  [ -f "$entry" ] || { fail "no desktop entry at $entry"; return; }
  desktop-file-validate "$entry" || fail "desktop-file-validate rejected $entry"
  grep -qx 'MimeType=x-scheme-handler/tovra;' "$entry" || fail "the entry does not claim the tovra scheme"
  grep -qx 'Icon=com.tovra.desktop' "$entry" || fail "the entry names another icon"
  grep -q '^Exec=.* %u$' "$entry" || fail "the Exec line does not end in %u: $(grep '^Exec=' "$entry")"
  for size in 16 24 32 48 64 128 256; do
    local icon="$root/share/icons/hicolor/${size}x${size}/apps/$app.png"
    if [ ! -f "$icon" ]; then fail "missing $icon"; continue; fi
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon")"
  done
  [ -f "$root/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "missing the scalable icon"
}

# 1. Staged: DESTDIR with the usual prefix; nothing may land outside DESTDIR.
DESTDIR="$tmp/stage" "$cmake" --install "$build" --prefix /usr >/dev/null
check_tree "$tmp/stage/usr"
grep -qx 'Exec=/usr/bin/tovra %u' "$tmp/stage/usr/share/applications/$app.desktop" \
  || fail "staged Exec line: $(grep '^Exec=' "$tmp/stage/usr/share/applications/$app.desktop")"
extra=$(cd "$tmp/stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "files outside the prefix: $extra"

# 2. Real install into a prefix with a space; the scheme handler cache is
# written by the install itself.
prefix="$tmp/opt dir/tovra"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix"
[ -f "$prefix/share/applications/mimeinfo.cache" ] || fail "the install did not refresh the scheme-handler cache"

# The installed executable is swapped for a recorder of its arguments, and
# the desktop's own launcher opens a link the way a browser hands it over.
record="$tmp/args"
mkdir -p "$prefix/bin"
cat >"$prefix/bin/tovra" <<RECORDER
#!/bin/sh
for arg in "\$@"; do printf '%s\n' "\$arg"; done >"$record.part"
echo "\$#" >>"$record.part"
mv "$record.part" "$record"
RECORDER
chmod +x "$prefix/bin/tovra"
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS="$prefix/share"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
handler=$(gio mime x-scheme-handler/tovra 2>&1 || true)
case "$handler" in
  *"$app.desktop"*) ;;
  *) fail "tovra links are not handled by the entry: $handler" ;;
esac
link='tovra://auth?code=a%20b&x=$HOME;y'
gio open "$link" 2>/dev/null || true
for _ in $(seq 50); do [ -f "$record" ] && break; sleep 0.1; done
if [ ! -f "$record" ]; then
  fail "opening $link did not start the installed executable"
else
  expected=$(printf '%s\n1' "$link")
  [ "$(cat "$record")" = "$expected" ] || fail "the executable got: $(cat "$record")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install checks passed"
