#!/usr/bin/env bash
# Builds the Debian package from a build tree: the files are exactly what the
# build's install rules put under /usr (the same list `make install` uses);
# dpkg's own tools work out Depends from the executable and the installed
# size from the files.
# Usage: build-deb.sh BUILD_DIR OUTPUT_DEB
set -euo pipefail
build=$(realpath -e "${1:?usage: build-deb.sh BUILD_DIR OUTPUT_DEB}")
out=$(realpath -m "${2:?usage: build-deb.sh BUILD_DIR OUTPUT_DEB}")
here=$(cd "$(dirname "$0")" && pwd)
work=$build/deb
stage=$work/debian/tovra

rm -rf "$work"
mkdir -p "$work/debian"
cp "$here/control" "$here/changelog" "$work/debian/"
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# Owner root (dpkg-deb --root-owner-group), no group or other write bits,
# whatever the umask of the build was.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w {} +

cd "$work"
dpkg-shlibdeps -Tdebian/substvars debian/tovra/usr/bin/tovra
mkdir -p "$stage/DEBIAN"
dpkg-gencontrol -ptovra -P"$stage" -fdebian/files -Tdebian/substvars
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "$out: $(stat -c %s "$out") bytes, installed size $(dpkg-deb -f "$out" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$out" Depends)"
