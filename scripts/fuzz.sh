#!/usr/bin/env bash
# Fuzzes one target for a number of minutes:
#   scripts/fuzz.sh TARGET MINUTES
# It builds what scripts/sanitize.sh builds, works on a copy of the target's
# seeds in build-sanitize/fuzz-runs/TARGET (new inputs it finds stay there,
# crashes go to its artifacts folder) and prints libFuzzer's final counts.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET MINUTES" >&2
    exit 2
fi
target=$1
minutes=$2
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
build_dir=${ORVANE_SANITIZE_DIR:-$orvane_root/build-sanitize}
if [ ! -x "$build_dir/fuzz/$target" ]; then
    orvane_install_missing
    orvane_install_missing "${orvane_sanitizer_packages[@]}"
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S "$orvane_root" -B "$build_dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCHMARKS=OFF -DORVANE_FUZZ=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -fsanitize=fuzzer-no-link" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$build_dir" --parallel "$(nproc)" --target "$target"
fi

source "$orvane_root/fuzz/sanitizer-options.sh"
export QT_QPA_PLATFORM=offscreen
run_dir=$build_dir/fuzz-runs/$target
mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
cp -n "$orvane_root/fuzz/corpus/$target"/* "$run_dir/corpus/" 2>/dev/null || true
dictionary=()
if [ -f "$orvane_root/fuzz/$target.dict" ]; then
    dictionary=(-dict="$orvane_root/fuzz/$target.dict")
fi
"$build_dir/fuzz/$target" "$run_dir/corpus" "$orvane_root/fuzz/regressions/$target" \
    "${dictionary[@]}" -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=4096 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/"
