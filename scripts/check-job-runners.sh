#!/usr/bin/env bash
# By hand: runs the README's GNU parallel examples for `orvane extract`
# over a few PDFs, on this machine and over two "hosts" reached through a
# stand-in for ssh (each a folder of its own), and checks what comes back.
#   scripts/check-job-runners.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
. "$root/scripts/deps.sh"
orvane_install_missing parallel rsync
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/pdfs"
ln -s "$build/orvane" "$work/bin/orvane"
export PATH="$work/bin:$PATH"
for name in r1 r2 r3 报告; do
    "$build/tests/pdf_fixture_tool" "$work/pdfs/$name.pdf"
done
expected=$'r1\nr2\nr3\n报告'

cd "$work/pdfs"
parallel --will-cite --jobs 100% orvane extract --quiet --json --skip-done {} -o "$work/local" \
    ::: *.pdf >"$work/done.jsonl"
[ "$(grep -c '"status":"done"' "$work/done.jsonl")" = 4 ]
[ "$(ls "$work/local")" = "$expected" ]
echo "one machine: 4 of 4 done"

cat >"$work/ssh" <<SSH
#!/bin/sh
while [ \$# -gt 0 ]; do case "\$1" in --) shift;; -l|-p|-o|-i) shift 2;; -*) shift;; *) break;; esac; done
host=\$1; shift
[ "\$1" = "--" ] && shift
mkdir -p "$work/host-\$host" && cd "$work/host-\$host" || exit 255
exec bash -c "\$*"
SSH
chmod +x "$work/ssh"
RSYNC_OLD_ARGS=1 parallel --will-cite --ssh "$work/ssh" -S 1/hostA,1/hostB --transferfile {} \
    --return 'out/{/.}' --cleanup orvane extract --quiet --skip-done {} -o out ::: *.pdf
[ "$(ls out)" = "$expected" ]
for name in r1 r2 r3 报告; do
    [ -f "out/$name/.orvane-done" ] && [ -f "out/$name/pdf-000.png" ]
done
[ -n "$(ls "$work/host-hostA/out")" ] && [ -n "$(ls "$work/host-hostB/out")" ]
echo "two hosts by ssh: 4 of 4 back, both hosts used"
