#!/usr/bin/env bash
# By hand, as root: the README's two commands on a clean Debian 12. Makes a
# minimal Debian 12 (debootstrap, minbase), clones this repository's
# committed HEAD into it, and there, as root with nothing else installed,
# runs `scripts/run.sh --version` (installs what the program needs, builds
# it, prints the version) and then `scripts/test.sh` (installs the rest,
# builds everything and runs the suite).
#   scripts/check-clean-build.sh [CHROOT_FOLDER]
# The folder (default /var/tmp/orvane-clean-build) is made afresh each run;
# the logs of both commands go to build-clean/ in this tree.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_missing debootstrap git

root=${1:-/var/tmp/orvane-clean-build}
case $root in /*/*) ;; *) echo "Give the chroot folder as an absolute path below /, not $root." >&2; exit 1 ;; esac
mirror=${ORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
logs=$orvane_root/build-clean
mkdir -p "$logs"

if [ -n "$(git -C "$orvane_root" status --porcelain --untracked-files=no)" ]; then
    echo "Note: the clone takes the committed HEAD; uncommitted changes are not in it." >&2
fi

mounted=()
unmount_all() {
    local i
    # Xvfb may take a moment to let go of /dev.
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        for _ in 1 2 3 4 5; do
            umount "${mounted[i]}" 2>/dev/null && continue 2
            sleep 1
        done
        umount -l "${mounted[i]}" || true
    done
    mounted=()
}
trap unmount_all EXIT

if [ -e "$root" ]; then
    if grep -q " $root/" /proc/mounts; then
        echo "Something is still mounted under $root; unmount it first." >&2
        exit 1
    fi
    rm -rf "$root"
fi
echo "== debootstrap --variant=minbase bookworm $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev dev/pts; do
    case $fs in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sysfs "$root/sys" ;;
    *) mount --bind "/$fs" "$root/$fs" ;;
    esac
    mounted+=("$root/$fs")
done

# A fresh clone, made here: a minimal Debian has no git.
echo "== git clone $(git -C "$orvane_root" rev-parse --short HEAD) into $root/root/orvane"
git clone -q "$orvane_root" "$root/root/orvane"

in_chroot() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/orvane && $1"
}

result=0
echo "== scripts/run.sh --version"
if in_chroot "scripts/run.sh --version" >"$logs/run.log" 2>&1; then
    version=$(tail -n 1 "$logs/run.log")
    echo "   printed: $version"
    case $version in
    *Orvane*) ;;
    *) echo "   the last line is not the version" >&2; result=1 ;;
    esac
else
    echo "   FAILED; see $logs/run.log" >&2
    tail -n 20 "$logs/run.log" >&2
    result=1
fi

if [ "$result" -eq 0 ]; then
    echo "== scripts/test.sh"
    if in_chroot "scripts/test.sh" >"$logs/test.log" 2>&1; then
        grep -E 'tests passed|tests failed' "$logs/test.log" | sed 's/^/   /'
    else
        echo "   FAILED; see $logs/test.log" >&2
        grep -E 'tests passed|tests failed|\(Failed\)|\(Timeout\)|Not Run' "$logs/test.log" >&2 || tail -n 30 "$logs/test.log" >&2
        result=1
    fi
fi

if [ "$result" -eq 0 ]; then
    echo "== clean build: PASSED"
else
    echo "== clean build: FAILED" >&2
fi
exit "$result"
