#!/usr/bin/env bash
# Builds the whole suite and the fuzz targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/ (ORVANE_SANITIZE_DIR
# when set), runs the suite, then runs every fuzz target once over its seeds
# and its regression inputs, without mutating them, so it is quick.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_missing
orvane_install_missing "${orvane_sanitizer_packages[@]}"

build_dir=${ORVANE_SANITIZE_DIR:-$orvane_root/build-sanitize}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The libraries carry libFuzzer's coverage counters; only the fuzz targets
# link its runtime.
CC=clang CXX=clang++ cmake -S "$orvane_root" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCHMARKS=OFF -DORVANE_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build_dir" --parallel "$(nproc)"

source "$orvane_root/fuzz/sanitizer-options.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --timeout 900

status=0
for target_dir in "$orvane_root"/fuzz/corpus/*/; do
    target=$(basename "$target_dir")
    inputs=()
    while IFS= read -r -d '' input; do
        inputs+=("$input")
    done < <(find "$target_dir" "$orvane_root/fuzz/regressions/$target" -type f -print0 2>/dev/null)
    echo "== $target: ${#inputs[@]} inputs"
    if ! "$build_dir/fuzz/$target" -timeout=30 -rss_limit_mb=4096 "${inputs[@]}"; then
        echo "== $target failed" >&2
        status=1
    fi
done
exit "$status"
