#!/usr/bin/env bash
# What desktops and software centres read from the package: the AppStream
# metainfo passes appstreamcli's validation (without the network: its
# screenshot is published with the web app), the desktop entry passes
# desktop-file-validate, the manual page formats without warnings, and the
# metainfo's screenshot size is the committed screenshot's.
# Usage: metadata-test.sh DEB SCREENSHOT_PNG
set -euo pipefail
deb=${1:?usage: metadata-test.sh DEB SCREENSHOT_PNG}
shot=${2:?usage: metadata-test.sh DEB SCREENSHOT_PNG}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$deb" ] || { echo "FAIL: no package at $deb (make deb builds it)" >&2; exit 1; }
dpkg-deb -x "$deb" "$tmp/root"
app=com.tovra.desktop
metainfo=$tmp/root/usr/share/metainfo/$app.metainfo.xml
entry=$tmp/root/usr/share/applications/$app.desktop

appstreamcli validate --no-net --pedantic --explain "$metainfo" || fail "appstreamcli rejected the metainfo"
desktop-file-validate "$entry" || fail "desktop-file-validate rejected the desktop entry"
# The launchable names the entry that handles tovra links.
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "the metainfo launches another entry"
grep -qx 'MimeType=x-scheme-handler/tovra;' "$entry" || fail "the entry does not claim tovra links"

size=$(od -An -tu1 -j16 -N8 "$shot" | awk '{ printf "width=\"%d\" height=\"%d\"", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
grep -q "<image type=\"source\" $size>" "$metainfo" || fail "the metainfo's screenshot is not $size like $shot"

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
  "$tmp/root/usr/share/man/man1/tovra.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page formats with warnings: $warnings"
[ "$failures" -eq 0 ] || exit 1
echo "metainfo, desktop entry and manual page checked"
