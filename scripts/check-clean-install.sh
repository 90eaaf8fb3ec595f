#!/usr/bin/env bash
# By hand, as root, after scripts/package.sh: makes a clean Debian 12 system
# with debootstrap (minbase), installs the package there with apt-get (with
# its Recommends, as apt does by default), checks that everything the
# program needs came with it, and then runs one extraction with the real
# /usr/bin/pdfimages under xvfb-run, driven by the keyboard.
#   scripts/check-clean-install.sh [CHROOT_FOLDER]
# The folder (default /var/tmp/orvane-bookworm) is made afresh each run.
# Screenshots go to build-package/clean-install-*.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_all
orvane_install_missing debootstrap img2pdf

package_dir=${ORVANE_PACKAGE_DIR:-$orvane_root/build-package}
debs=("$package_dir"/orvane_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "No package in $package_dir: run scripts/package.sh first." >&2
    exit 1
fi
deb=${debs[0]}
root=${1:-/var/tmp/orvane-bookworm}
case $root in /*/*) ;; *) echo "Give the chroot folder as an absolute path below /, not $root." >&2; exit 1 ;; esac
mirror=${ORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}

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
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$package_dir/clean-install-debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev dev/pts; do
    case $fs in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sysfs "$root/sys" ;;
    *) mount --bind "/$fs" "$root/$fs" ;;
    esac
    mounted+=("$root/$fs")
done

# A PDF with one real image on each of its first two pages.
work=$(mktemp -d)
convert -size 64x48 gradient:red-blue "$work/a.png"
convert -size 48x64 gradient:green-yellow "$work/b.png"
img2pdf "$work/a.png" "$work/b.png" -o "$root/root/sample.pdf"
rm -rf "$work"
cp "$deb" "$root/root/"
cp "$orvane_root/tests/x11/x11_drive.sh" "$root/root/"

cat >"$root/root/install.sh" <<'EOF'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
echo "== apt-get install ./$(basename /root/orvane_*.deb)"
cd /root && apt-get install -y ./orvane_*.deb
echo "== what came with it"
dpkg-query -W -f='${Package} ${Version} ${Status}\n' poppler-utils fonts-wqy-microhei \
    fonts-noto-cjk qt6-translations-l10n libqt6gui6 libfreeimage3 2>&1 | sed 's/^/   /'
echo "   pdfimages: $(command -v pdfimages)"
missing=$(ldd /usr/bin/orvane /usr/lib/*/qt6/plugins/platforms/libqxcb.so | grep 'not found' || true)
if [ -n "$missing" ]; then
    echo "Libraries missing after the install: $missing" >&2
    exit 1
fi
echo "   orvane --version: $(orvane --version)"
# The extraction without a window, before any X server is on the system
# and with no display named.
echo "== orvane extract, no X server installed: $(command -v Xvfb Xorg || echo none)"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    orvane extract --type png --json /root/sample.pdf -o /root/cli-out >/root/cli.json
echo "   $(cat /root/cli.json)"
grep -q '"status":"done"' /root/cli.json
pngs=$(find /root/cli-out/sample -name 'pdf-*.png' | wc -l)
echo "   $pngs PNG files in /root/cli-out/sample"
[ "$pngs" -eq 2 ]
# The pages' content read with the package's libqpdf and the tool's list:
# the same pictures, as the pages show them.
echo "== orvane extract --as-on-page"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    orvane extract --as-on-page --type png --json /root/sample.pdf -o /root/cli-page >/root/cli-page.json
echo "   $(cat /root/cli-page.json)"
grep -q '"status":"done"' /root/cli-page.json
pngs=$(find /root/cli-page/sample -name 'pdf-*.png' | wc -l)
echo "   $pngs PNG files in /root/cli-page/sample"
[ "$pngs" -eq 2 ]
# Only now the tools that drive the check, so that none of what they pull
# in can stand in for something the package failed to bring.
echo "== the test's own tools: xvfb xauth xdotool x11-apps"
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool x11-apps >/dev/null
EOF

cat >"$root/root/run.sh" <<'EOF'
set -uo pipefail
source /root/x11_drive.sh
export XDG_RUNTIME_DIR=/root/runtime
mkdir -p "$XDG_RUNTIME_DIR" /root/out && chmod 700 "$XDG_RUNTIME_DIR"
orvane >/root/stdout 2>/root/stderr &
pid=$!
main=$(window_named "Pdf图片提取") || true
[ -n "$main" ] || { echo "no main window" >&2; exit 1; }
if ! drive_extraction "$main" /root/sample.pdf /root/out; then
    echo "$drive_error" >&2
    xwd -root -silent -out /root/failure.xwd
    exit 1
fi
# The box itself: a capture of the root shows it black without a compositor.
sleep 2
xwd -silent -id "$(window_named "信息")" -out /root/box.xwd
dismiss "信息" || { echo "the completion box did not close" >&2; exit 1; }
sleep 1
xwd -root -silent -out /root/shown.xwd
main_menu_key "$main" x # 退出(&X)
status=0
wait "$pid" || status=$?
echo "   the program ended with status $status"
echo "   standard output: $(cat /root/stdout)"
exit "$status"
EOF

echo "== inside the chroot"
in_chroot() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
in_chroot bash /root/install.sh
echo "== extraction under xvfb-run"
run_status=0
in_chroot xvfb-run -a -s "-screen 0 1024x768x24" bash /root/run.sh || run_status=$?
for shot in failure box shown; do
    if [ -f "$root/root/$shot.xwd" ]; then
        convert "xwd:$root/root/$shot.xwd" "$package_dir/clean-install-$shot.png"
        echo "   screenshot: $package_dir/clean-install-$shot.png"
    fi
done
echo "== the output folder"
ls -l "$root/root/out" | sed 's/^/   /'

result=0
[ "$run_status" -eq 0 ] || result=1
jpegs=0
for file in "$root"/root/out/*; do
    case $file in
    *.jpeg)
        if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ]; then
            jpegs=$((jpegs + 1))
        else
            echo "not a JPEG: $file" >&2
            result=1
        fi
        ;;
    *)
        echo "left over: $file" >&2
        result=1
        ;;
    esac
done
if [ "$jpegs" -ne 2 ]; then
    echo "expected 2 JPEG files, found $jpegs" >&2
    result=1
fi
if [ "$result" -eq 0 ]; then
    echo "== clean install: PASSED"
else
    echo "== clean install: FAILED" >&2
fi
exit "$result"
