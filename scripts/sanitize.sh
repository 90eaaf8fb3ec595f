#!/usr/bin/env bash
# Builds the whole suite and the fuzz targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/ (ORVANE_SANITIZE_DIR
# when set), runs the suite, then runs every fuzz target once over its seeds
# and its regression inputs, without mutating them, so it is quick.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_all
orvane_install_missing "${orvane_sanitizer_packages[@]}"
orvane_configure_sanitized
cmake --build "$orvane_sanitize_dir" --parallel "$(nproc)"

source "$orvane_root/fuzz/sanitizer-options.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$orvane_sanitize_dir" --output-on-failure --timeout 900

status=0
for target_dir in "$orvane_root"/fuzz/corpus/*/; do
    target=$(basename "$target_dir")
    inputs=()
    while IFS= read -r -d '' input; do
        inputs+=("$input")
    done < <(find "$target_dir" "$orvane_root/fuzz/regressions/$target" -type f -print0 2>/dev/null)
    echo "== $target: ${#inputs[@]} inputs"
    if ! "$orvane_sanitize_dir/fuzz/$target" "${orvane_fuzz_limits[@]}" "${inputs[@]}"; then
        echo "== $target failed" >&2
        status=1
    fi
done
exit "$status"
