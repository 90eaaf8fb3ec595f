#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_prepare
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$orvane_build_dir" --output-on-failure --timeout 600 "$@"
