#!/usr/bin/env bash
# Installs the Debian package the way a user does, with apt, into a fresh
# Debian 12 root (debootstrap's minimal system from the mirror the machine's
# apt uses), then runs the installed program there and removes it again.
# Usage (as root): fresh-root-test.sh DEB WORK_DIR
# WORK_DIR keeps the minimal system as base.tar between runs; each run
# unpacks a copy of it, so nothing of an earlier run is left in the root.
set -euo pipefail
deb=$(realpath -e "${1:?usage: fresh-root-test.sh DEB WORK_DIR}")
work=${2:?usage: fresh-root-test.sh DEB WORK_DIR}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "FAIL: the fresh-root test needs root (debootstrap, mounts, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "FAIL: debootstrap is missing (debian-packages.txt)" >&2; exit 1; }
# The root's mounts live in a private mount namespace; a system that cannot
# make one (a chroot inside a chroot, whose / is no mount point) cannot run
# this test at all, and says so (ctest counts it as not run).
if ! unshare --mount true 2>/dev/null; then
  echo "NOT RUN: this system cannot make a private mount namespace (its / is no mount point)" >&2
  exit 77
fi
mkdir -p "$work"
work=$(realpath "$work")
export LC_ALL=C
t0=$SECONDS
elapsed() { echo "$((SECONDS - t0)) s"; }

# The host's apt indexes as "URI<TAB>SUITE<TAB>COMPONENT" (apt's own parser).
host_targets() {
  apt-get indextargets --no-release-info \
    --format '$(REPO_URI)	$(RELEASE)	$(COMPONENT)' 'Created-By: Packages' | sort -u
}

base=$work/base.tar
if [ ! -f "$base" ]; then
  mirror=$(host_targets | awk -F'\t' '$2 == "bookworm" { print $1; exit }')
  [ -n "$mirror" ] || { echo "FAIL: the host's apt sources have no bookworm suite" >&2; exit 1; }
  echo "making the minimal Debian 12 system (debootstrap --variant=minbase)"
  rm -rf --one-file-system "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log" >&2; echo "FAIL: debootstrap failed" >&2; exit 1; }
  tar --numeric-owner -C "$work/base" -cf "$base.new" . && mv "$base.new" "$base"
  rm -rf --one-file-system "$work/base"
  echo "minimal system made after $(elapsed)"
fi

root=$work/root
rm -rf --one-file-system "$root"
mkdir -p "$root"
trap 'rm -rf --one-file-system "$root"' EXIT
tar --numeric-owner -C "$root" -xpf "$base"

# apt as the host has it set up (its sources, the keyrings they name, how it
# reaches the mirror), and the host's extra certificate authorities, which
# its way to the registries needs; nothing else of the host.
rm -f "$root/etc/apt/sources.list"
rm -rf "$root/etc/apt/sources.list.d"
mkdir -p "$root/etc/apt/sources.list.d"
eval "$(apt-config shell SL Dir::Etc::sourcelist/f SP Dir::Etc::sourceparts/d)"
for f in "$SL" "${SP%/}"/*.list "${SP%/}"/*.sources; do
  [ -f "$f" ] || continue
  mkdir -p "$root$(dirname "$f")" && cp -p "$f" "$root$f"
  for k in $(sed -nE 's#.*[Ss]igned-[Bb]y(=|:[[:space:]]*)(/[^],[:space:]]+).*#\2#p' "$f"); do
    [ -e "$root$k" ] || { mkdir -p "$root$(dirname "$k")" && cp -p "$k" "$root$k"; }
  done
done
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy[^ ]*|ForceIPv4) ' \
  >"$root/etc/apt/apt.conf.d/90host-access" || true
for c in /usr/local/share/ca-certificates/*.crt; do
  [ -f "$c" ] && mkdir -p "$root/usr/local/share/ca-certificates" && cp -p "$c" "$root/usr/local/share/ca-certificates/"
done
cp -L /etc/resolv.conf /etc/hosts "$root/etc/"
# No services start in the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

cp "$deb" "$root/tmp/"
cp "$here/fresh-root-checks.sh" "$root/tmp/checks.sh"

# Everything below runs in mount and PID namespaces of its own, so that no
# mount and no process of the run outlives it; the program itself runs with
# loopback as its only network.
unshare --mount --pid --fork --mount-proc="$root/proc" bash -euo pipefail -c '
  root=$1; deb=$2
  mount --make-rprivate /
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mount -t sysfs -o ro sysfs "$root/sys"
  in_root() { chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
  t=$SECONDS
  in_root bash /tmp/checks.sh install "/tmp/$deb"
  echo "install step: $((SECONDS - t)) s"; t=$SECONDS
  unshare --net bash -c "ip link set lo up && exec chroot \"$root\" /usr/bin/env -i LANG=C.UTF-8 \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin bash /tmp/checks.sh run"
  echo "run step: $((SECONDS - t)) s"; t=$SECONDS
  in_root bash /tmp/checks.sh remove
  echo "remove step: $((SECONDS - t)) s"
' fresh-root "$root" "$(basename "$deb")"
echo "fresh-root test passed in $(elapsed)"
