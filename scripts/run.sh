#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_prepare
exec "$orvane_build_dir/orvane" "$@"
