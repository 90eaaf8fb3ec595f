#!/usr/bin/env bash
# Starts the built program in a real window under Xvfb, takes a screenshot,
# checks that the main window with its caption exists, and closes it.
#   smoke_test.sh PROGRAM WINDOW_TOOL OUTPUT_FOLDER
set -euo pipefail

source "$(dirname "$0")/under_xvfb.sh"
orvane_under_xvfb "smoke test" "import identify compare" "$0" "$@"
set -- "${ORVANE_ARGS[@]}"
program=$1
window_tool=$2
output=$3
caption="Pdf图片提取"

# A real window, and the user's own settings kept out of reach.
unset QT_QPA_PLATFORM
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$program" &
pid=$!

if ! window=$("$window_tool" find "$caption" 20); then
    echo "smoke test: no window captioned $caption" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi
sleep 1
import -window "$window" "$output/smoke-screenshot.png"
read -r width height colours < <(identify -format '%w %h %k\n' "$output/smoke-screenshot.png")
echo "window $window: ${width}x${height}, $colours colours"
if [ "$width" -lt 300 ] || [ "$height" -lt 200 ] || [ "$colours" -lt 8 ]; then
    echo "smoke test: the screenshot does not show a drawn main window" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi

# The CAP pane of the status bar follows the X server's Caps Lock.
"$window_tool" caps on
sleep 1
import -window "$window" "$scratch/caps-on.png"
"$window_tool" caps off
sleep 1
import -window "$window" "$scratch/caps-off.png"
changed=$(compare -metric AE "$scratch/caps-on.png" "$scratch/caps-off.png" null: 2>&1 || true)
echo "pixels changed by Caps Lock: $changed"
if [ "${changed%% *}" = "0" ]; then
    echo "smoke test: the status bar did not show Caps Lock" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
fi

"$window_tool" close "$window"
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "smoke test: the program did not end after its window was closed" >&2
    kill "$pid"
    exit 1
fi
status=0
wait "$pid" || status=$?
echo "closed; exit status $status"
exit "$status"
