#!/usr/bin/env bash
# The whole round with the keyboard alone, typed by xdotool into the real
# program under Xvfb: extract the images of a PDF through the menu and the
# three prompts, browse and scroll them, open and close the About box, and
# exit through the menu.
#   keyboard_round.sh PROGRAM WINDOW_TOOL PDF_TOOL OUTPUT_FOLDER
#
# Xvfb runs no window manager, so nothing gives a window the input focus
# when it appears or when the window above it closes. The script does that
# much (xdotool windowfocus), as a window manager would, and nothing else:
# every command goes in as keys.
set -euo pipefail

source "$(dirname "$0")/under_xvfb.sh"
orvane_under_xvfb "keyboard round" "xdotool import compare" "$0" "$@"
set -- "${ORVANE_ARGS[@]}"
program=$1
window_tool=$2
pdf_tool=$3
output=$4

unset QT_QPA_PLATFORM
scratch=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$scratch/images" && chmod 700 "$XDG_RUNTIME_DIR"
"$pdf_tool" "$scratch/two-images.pdf"

fail() {
    echo "keyboard round: $*" >&2
    exit 1
}

# Waits for a window with the title and prints its id.
await() {
    "$window_tool" find "$1" "${2:-20}" || fail "no window titled $1"
}

keys() {
    xdotool key --delay 100 "$@"
    sleep 0.7
}

shot() {
    import -window "$main" "$scratch/$1.png"
}

# Number of pixels that differ between two screenshots.
differing() {
    local count
    count=$(compare -metric AE "$scratch/$1.png" "$scratch/$2.png" null: 2>&1 || true)
    echo "${count%% *}"
}

"$program" &
pid=$!
main=$(await "Pdf图片提取")
sleep 1
xdotool windowfocus --sync "$main"
shot start

# 抓图动作 has no mnemonic: Alt+H opens 帮助(&H), Left Left the first pop-up
# (查看 stands between), whose first item is 提取图片.
keys alt+h Left Left Return
await "Open" >/dev/null
sleep 0.5
xdotool type --delay 30 "$scratch/two-images.pdf"
keys Return
await "选择图片保存目录：" >/dev/null
sleep 0.5
xdotool type --delay 30 "$scratch/images"
keys Return
await "图片输出类型:" >/dev/null
sleep 0.5
# From OK, Tab twice to the checked "jpg", then down its column to "png".
keys Tab Tab Down Down Return
await "信息" >/dev/null
sleep 0.5
keys Return
xdotool windowfocus --sync "$main"
sleep 1

converted=$(cd "$scratch/images" && ls)
echo "extracted: $(echo $converted)"
[ "$converted" = "$(printf 'pdf-000.png\npdf-001.png')" ] ||
    fail "expected pdf-000.png and pdf-001.png, found: $converted"

shot first
[ "$(differing start first)" != "0" ] || fail "no image is shown after the extraction"
keys Page_Down
shot second
[ "$(differing first second)" != "0" ] || fail "Page Down did not show the next image"
keys Right Down Down
shot scrolled
[ "$(differing second scrolled)" != "0" ] || fail "the arrow keys did not scroll"
keys End
shot end
[ "$(differing scrolled end)" != "0" ] || fail "End did not scroll to the end"
keys Home
shot home
[ "$(differing second home)" = "0" ] || fail "Home did not bring the image back to its origin"
keys BackSpace
shot back
[ "$(differing home back)" != "0" ] || fail "Backspace did not show the previous image"
keys space
shot forth
[ "$(differing home forth)" = "0" ] || fail "Space did not show the next image again"
keys f
shot fitted
[ "$(differing forth fitted)" != "0" ] || fail "F did not fit the image to the window"
keys f
shot natural
[ "$(differing forth natural)" = "0" ] || fail "F again did not bring back the natural size"
echo "browsed and scrolled: Page Down, arrows, End, Home, Backspace, Space, F"

keys alt+h Return
about=$(await "关于 Orvane" 10)
keys Escape
if "$window_tool" find "关于 Orvane" 1 >/dev/null; then
    fail "Esc did not close the About box"
fi
xdotool windowfocus --sync "$main"
echo "About box $about opened with Alt+H Enter and closed with Esc"

# 退出(&X) is the last item of the first pop-up.
keys alt+h Left Left Up Return
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after 退出(&X)"
status=0
wait "$pid" || status=$?
pid=
cp "$scratch/end.png" "$output/keyboard-round-end.png"
echo "exited through the menu; exit status $status"
exit "$status"
