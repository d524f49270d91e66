#!/usr/bin/env bash
# The test command as a new user meets it: in a Debian 12 root fresh from debootstrap
# (--variant=minbase), with the sources of `git archive HEAD` unpacked in /root/xmascard, run
# there as root with nothing of this machine's environment. Then the time, the status and the
# disk it took. Needs root (debootstrap, chroot, mounts).
#
# Usage: scripts/fresh-root-test.sh [COMMAND]   (default: scripts/test.sh; run by bash in the
#        sources' folder inside the root, e.g. 'scripts/setup.sh && ctest --test-dir build -LE window')
#   XMAS_ROOT_CACHE  where the pristine root is kept as a tarball (default /var/cache/xmascard-ci),
#                    made again when it is older than XMAS_ROOT_DAYS days (default 7) or when
#                    the suite or the architecture changes (its name carries both)
#   XMAS_APT_CACHE   a folder kept between runs for apt's downloaded archives (default
#                    XMAS_ROOT_CACHE/apt-archives, emptied when the root is made again; "none"
#                    downloads everything again)
#   FRESH_ROOT       where the root is unpacked (default build-fresh-root/, emptied first and
#                    removed after unless XMAS_KEEP_ROOT=1)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "fresh-root-test.sh: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
command=${1:-scripts/test.sh}
source scripts/packages.sh
PACKAGES_LOG=build/fresh-root-packages.log install_packages debootstrap

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${XMAS_ROOT_CACHE:-/var/cache/xmascard-ci}
tarball="$cache/$suite-minbase-$(dpkg --print-architecture).tar"
apt_cache=${XMAS_APT_CACHE:-$cache/apt-archives}
root=$(realpath -m "${FRESH_ROOT:-build-fresh-root}")
mkdir -p "$cache"

# One run at a time makes or renews the cached root.
exec 9>"$cache/lock"
flock 9
if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mtime +"${XMAS_ROOT_DAYS:-7}")" ]; then
  echo "Making a $suite minbase root with debootstrap for $tarball ..."
  fresh="$cache/making.$$"
  rm -rf "$fresh"
  debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 15 "$cache/debootstrap.log" >&2; rm -rf "$fresh"; exit 1; }
  tar -C "$fresh" -cf "$tarball.new" .
  mv "$tarball.new" "$tarball"
  rm -rf "$fresh"
  # The archives go with the root they were fetched for, so that old versions do not pile up.
  [ "$apt_cache" = none ] || rm -f "$apt_cache"/*.deb
fi
flock -u 9

mounts=()
# Everything mounted in the root goes, and every process still running in it (an Xvfb or a
# browser a killed run left): whatever way this script ends.
release_root() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  mounts=()
}
remove_root() {
  # Never remove through a mount: the root's /dev is this machine's.
  if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
    echo "fresh-root-test.sh: $root still has mounts; left as it is" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}
trap 'release_root; [ "${XMAS_KEEP_ROOT:-0}" = 1 ] || remove_root' EXIT
trap 'exit 130' INT TERM

# A root a killed run left behind.
findmnt -rn -o TARGET | { grep "^$root/" || true; } | sort -r | while read -r m; do umount -l "$m"; done
remove_root
mkdir -p "$root"
tar -C "$root" -xf "$tarball"
base_mb=$(du -sxm "$root" | cut -f1)

# What this machine's administrator set up for any new root: its name server, and the
# certificate authorities it added to the system's store (a TLS-intercepting proxy's, say). The
# store itself comes with the ca-certificates package, which the test command installs.
cp /etc/resolv.conf "$root/etc/resolv.conf"
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
mkdir -p "$root/root/xmascard"
git archive HEAD | tar -x -C "$root/root/xmascard"

# Chromium and Xvfb want /proc, /sys, /dev, /dev/pts and /dev/shm; the card host's PostgreSQL
# tests drop to the postgres user inside this root (runuser -u postgres, which needs /proc and
# nothing more of this script): the chroot itself stays root.
mount_in() {
  mkdir -p "$root$2"
  mount "${@:3}" "$1" "$root$2"
  mounts+=("$root$2")
}
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in /dev/pts /dev/pts --bind
mount_in shm /dev/shm -t tmpfs -o mode=1777,nosuid,nodev
if [ "$apt_cache" != none ]; then
  mkdir -p "$apt_cache/partial"
  mount_in "$apt_cache" /var/cache/apt/archives --bind
fi

echo "== in a fresh $suite root ($base_mb MB, $root): $command"
start=$SECONDS
status=0
# Of this machine's environment only the test command's own knobs go in.
knobs=()
for name in XMAS_TEST_JOBS XMAS_WEB_JOBS XMAS_WEB_TESTS; do
  [ -z "${!name:-}" ] || knobs+=("$name=${!name}")
done
# In the background, so that a stop signal is acted on at once (bash holds its traps while a
# command runs in the foreground), and the exit trap ends everything in the root.
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${knobs[@]}" \
  bash -c "cd /root/xmascard && $command" </dev/null &
wait "$!" || status=$?
seconds=$((SECONDS - start))
release_root

# apt's archives are counted as a machine without the cache keeps them.
total_mb=$(du -sxm "$root" | cut -f1)
build_mb=$(du -scm "$root/root/xmascard"/build* 2>/dev/null | tail -n 1 | cut -f1)
archives_mb=0
[ "$apt_cache" = none ] || archives_mb=$(du -sm "$apt_cache" | cut -f1)
installed=$(grep -h 'newly installed' "$root"/root/xmascard/build*/*packages.log 2>/dev/null |
  awk '{ n += $3 } END { print n + 0 }')
echo "fresh root: '$command': status $status in $seconds s, $installed packages installed"
echo "fresh root: disk $((total_mb - base_mb)) MB over the bare root's $base_mb MB, build folders $build_mb MB"
echo "fresh root: apt's archives $([ "$apt_cache" = none ] && echo "counted in that" ||
  echo "$archives_mb MB more, kept apart")"
exit "$status"
