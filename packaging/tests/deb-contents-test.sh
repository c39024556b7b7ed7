#!/usr/bin/env bash
# The package holds exactly what the install rules install (the list `make
# install` uses), with the build's executable, and depends on the run-time
# libraries the executable links, not on build tools.
# Usage: deb-contents-test.sh DEB BUILD_DIR
set -euo pipefail
deb=${1:?usage: deb-contents-test.sh DEB BUILD_DIR}
build=${2:?usage: deb-contents-test.sh DEB BUILD_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$deb" ] || { echo "FAIL: no package at $deb (make deb builds it)" >&2; exit 1; }

# Files and links, as paths below the root.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./##; /[^/]$/p' | sort >"$tmp/package"
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null
(cd "$tmp/stage" && find . ! -type d | sed 's#^\./##' | sort) >"$tmp/install"
diff -u "$tmp/install" "$tmp/package" >"$tmp/diff" || fail "the package and the install rules differ:
$(cat "$tmp/diff")"

dpkg-deb -x "$deb" "$tmp/root"
cmp -s "$tmp/root/usr/bin/tovra" "$tmp/stage/usr/bin/tovra" || fail "usr/bin/tovra is not the installed executable"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Every library the executable links comes in through Depends, by its package.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
objdump -p "$tmp/root/usr/bin/tovra" | awk '$1 == "NEEDED" { print $2 }' >"$tmp/needed"
# One look-up for all of them ("package:arch: path" lines): dpkg reads every
# file list once per call.
dpkg -S $(sed "s#^#*/$multiarch/#" "$tmp/needed") >"$tmp/owners" 2>/dev/null || true
while read -r library; do
  owner=$(grep -m1 "/$library\$" "$tmp/owners" | cut -d: -f1)
  [ -n "$owner" ] || { fail "no installed package holds $library"; continue; }
  [[ "$depends" =~ (^|, )"$owner"( |,|$) ]] || fail "Depends lacks $owner (for $library)"
done <"$tmp/needed"
grep -qx 'libwebkit2gtk-4.1.so.0' "$tmp/needed" || fail "the executable does not link WebKitGTK"
# Package names alone, alternatives split.
names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d')
for name in $names; do
  case $name in
    *-dev | cmake | gcc* | g++* | cpp* | clang* | make | pkg-config | pkgconf | binutils* | dpkg-dev | build-essential)
      fail "Depends names a build tool or headers: $name" ;;
  esac
done
[ "$failures" -eq 0 ] || exit 1
echo "package contents checked: $(wc -l <"$tmp/package") files, as the install rules list them"
