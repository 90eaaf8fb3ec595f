# Sourced by the tests that run the real program under Xvfb: drives it by
# keyboard with xdotool, as a user would, with no window manager running.
# Windows are found by their exact captions.

# Waits for a visible window with exactly this caption and prints its id.
window_named() {
    timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Gives the window with this caption the keyboard, once it shows.
focus_window() {
    local id
    id=$(window_named "$1") || true
    [ -n "$id" ] || return 1
    xdotool windowfocus --sync "$id"
    sleep 0.3
}

# True when no window with this caption shows, twice in a row: one search
# can miss a window while others come and go.
gone() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || true
    [ -z "$id" ] || return 1
    sleep 0.2
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || true
    [ -z "$id" ]
}

# Presses Enter in the window captioned $1 until the one captioned $2 shows:
# in a file dialog the first Enter may only close the completer's list.
# Enter goes again only into $1 itself, given the keyboard first: once $1
# has closed, a window it opened (the progress dialog, whose one button is
# Cancel) may have the keyboard, and Enter there would cancel the run.
advance() {
    local attempt id
    for attempt in 1 2 3; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        if [ -z "$id" ]; then
            [ -n "$(window_named "$2" 20)" ]
            return
        fi
        xdotool windowfocus --sync "$id" 2>/dev/null || true
        xdotool key Return
        [ -n "$(window_named "$2" 10)" ] && return 0
    done
    return 1
}

# Presses Enter in a box and waits until it has gone.
dismiss() {
    focus_window "$1" || return 1
    xdotool key Return
    for _ in $(seq 1 25); do
        gone "$1" && return 0
        sleep 0.2
    done
    return 1
}

# Opens the main window's first menu (Alt, then Enter on 抓图动作) and
# presses the given key there.
main_menu_key() {
    xdotool windowfocus --sync "$1"
    sleep 0.3
    xdotool key alt
    sleep 0.3
    xdotool key Return
    sleep 0.3
    xdotool key "$2"
}

# Runs 提取图片 in the main window $1 and answers its prompts: the PDF $2,
# the folder $3, Enter on the type dialog (jpg is checked, OK is the
# default button). Stops at the box that ends the run ("信息") and leaves
# it open. On failure, says in drive_error which step failed.
drive_extraction() {
    local main=$1 pdf=$2 folder=$3 attempt
    drive_error=
    # Esc closes whatever a slow start left open, an open-file prompt
    # included, which ends the command quietly before the next try.
    for attempt in 1 2 3; do
        main_menu_key "$main" Return
        [ -n "$(window_named "Open" 5)" ] && break
        xdotool key Escape Escape Escape
    done
    focus_window "Open" || { drive_error="no open-file prompt"; return 1; }
    xdotool type --delay 10 "$pdf"
    advance "Open" "选择图片保存目录：" || { drive_error="no folder prompt after the PDF"; return 1; }
    focus_window "选择图片保存目录："
    xdotool type --delay 10 "$folder"
    advance "选择图片保存目录：" "图片输出类型:" ||
        { drive_error="no type dialog after the folder"; return 1; }
    focus_window "图片输出类型:"
    advance "图片输出类型:" "信息" || { drive_error="no box after the type dialog"; return 1; }
}
