#!/usr/bin/env bash
# Installs what is missing of what the program needs, builds the program
# (not the suite or the benchmarks) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_prepare_program
exec "$orvane_build_dir/orvane" "$@"
