#!/usr/bin/env bash
# Fuzzes one target for a number of minutes:
#   scripts/fuzz.sh TARGET MINUTES
# It builds the target as scripts/sanitize.sh does, works on a copy of the
# target's seeds in build-sanitize/fuzz-runs/TARGET (new inputs it finds
# stay there, crashes go to its artifacts folder) and prints libFuzzer's
# final counts.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET MINUTES" >&2
    exit 2
fi
target=$1
minutes=$2
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_all
orvane_install_missing "${orvane_sanitizer_packages[@]}"
if [ ! -f "$orvane_sanitize_dir/CMakeCache.txt" ]; then
    orvane_configure_sanitized
fi
cmake --build "$orvane_sanitize_dir" --parallel "$(nproc)" --target "$target"

source "$orvane_root/fuzz/sanitizer-options.sh"
export QT_QPA_PLATFORM=offscreen
run_dir=$orvane_sanitize_dir/fuzz-runs/$target
mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
cp -n "$orvane_root/fuzz/corpus/$target"/* "$run_dir/corpus/" 2>/dev/null || true
dictionary=()
if [ -f "$orvane_root/fuzz/$target.dict" ]; then
    dictionary=(-dict="$orvane_root/fuzz/$target.dict")
fi
# Inputs stay small: a few kilobytes already reach every header field, and
# the decode limit lets a compressed picture claim thousands of times its size.
"$orvane_sanitize_dir/fuzz/$target" "$run_dir/corpus" "$orvane_root/fuzz/regressions/$target" \
    "${dictionary[@]}" -max_total_time=$((minutes * 60)) "${orvane_fuzz_limits[@]}" \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/"
