#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole suite.
set -euo pipefail
orvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$orvane_root/scripts/deps.sh"
build_dir=${ORVANE_BUILD_DIR:-$orvane_root/build}

orvane_install_missing
orvane_build "$build_dir"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 "$@"
