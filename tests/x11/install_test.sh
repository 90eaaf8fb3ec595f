#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed tree:
# every file where a desktop expects it, the desktop entry, metainfo and
# manual page valid, and the installed program, started with a stand-in
# pdfimages on PATH and none beside it, running an extraction driven by the
# keyboard under Xvfb, as well as telling the user when there is no tool.
#   install_test.sh BUILD_DIR VERSION APP_ID WINDOW_TOOL OUTPUT_FOLDER
set -euo pipefail

source "$(dirname "$0")/under_xvfb.sh"
orvane_under_xvfb "install test" "xdotool xprop import identify desktop-file-validate appstreamcli man" "$0" "$@"
set -- "${ORVANE_ARGS[@]}"
build=$1
version=$2
app_id=$3
window_tool=$4
shots=$5
rm -f "$shots/install-test-failure.png"

scratch=$(mktemp -d)
program_pid=
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
# The screen at the first failure is kept beside the test for a look.
fail() {
    echo "FAIL: $*" >&2
    if [ "$failures" -eq 0 ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$shots/install-test-failure.png" 2>/dev/null || true
    fi
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
}

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log"
prefix="$scratch/root/usr"
share="$prefix/share"
desktop="$share/applications/$app_id.desktop"
metainfo="$share/metainfo/$app_id.metainfo.xml"
manpage="$share/man/man1/orvane.1.gz"

# --- The installed tree ------------------------------------------------------
for file in "$desktop" "$metainfo" "$manpage" "$share/doc/orvane/copyright" \
    "$share/doc/orvane/changelog.gz" "$share/icons/hicolor/scalable/apps/$app_id.svg"; do
    if [ -f "$file" ]; then pass "${file#"$scratch/root"}"; else fail "${file#"$scratch/root"} is missing"; fi
done
if [ -x "$prefix/bin/orvane" ]; then pass "/usr/bin/orvane"; else fail "/usr/bin/orvane is missing"; fi
if [ -e "$prefix/bin/pdfimages" ]; then fail "a pdfimages was installed beside the program"; fi

for size in 16 22 24 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    got=$(identify -format '%m %wx%h' "$icon" 2>/dev/null || echo "unreadable")
    if [ "$got" = "PNG ${size}x${size}" ]; then pass "icon $size"; else fail "icon $size: $got"; fi
done

if desktop-file-validate "$desktop"; then pass "desktop-file-validate"; else fail "desktop-file-validate"; fi
# Offered for PDF files under "Open With", the file given as one argument,
# but never made their default: no preference in the entry and no
# mimeapps.list anywhere in the installed tree.
entry_value() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry_value Exec)" = "orvane %f" ] || fail "Exec is '$(entry_value Exec)', not 'orvane %f'"
[ "$(entry_value MimeType)" = "application/pdf;" ] ||
    fail "MimeType is '$(entry_value MimeType)', not 'application/pdf;'"
grep -q '^InitialPreference=' "$desktop" && fail "the desktop entry asks to be preferred"
find "$(dirname "$(dirname "$desktop")")" -name 'mimeapps.list' | grep -q . &&
    fail "a mimeapps.list is installed"
[ "$(entry_value Icon)" = "$app_id" ] || fail "Icon is '$(entry_value Icon)', not '$app_id'"

if appstreamcli validate --no-net "$metainfo"; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

if MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" >"$scratch/man.txt" 2>"$scratch/man.err" &&
    [ ! -s "$scratch/man.err" ]; then
    pass "man -l"
else
    fail "man -l: $(cat "$scratch/man.err")"
fi
for text in "ORVANE(1)" "Orvane $version" "Page Down" "Backspace" "Ctrl+O" "poppler-utils"; do
    grep -qF "$text" "$scratch/man.txt" || fail "the manual page does not mention $text"
done

got=$("$prefix/bin/orvane" --version)
[ "$got" = "Orvane $version" ] || fail "--version printed '$got'"

# --- The installed program under X ---------------------------------------------
unset QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A stand-in for poppler's tool: it notes its arguments and writes one
# 3 x 2 colour image under the image root, as pdf-000.ppm.
standin="$scratch/stand-in"
mkdir -p "$standin" "$scratch/empty"
cat >"$standin/pdfimages" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$scratch/tool-arguments"
printf 'P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n0 0 0  128 128 128  255 255 255\n' > "\$6-000.ppm"
EOF
chmod +x "$standin/pdfimages"
pdf="$scratch/in put/sample.pdf"
mkdir -p "$scratch/in put"
printf '%%PDF-1.4\n%%%%EOF\n' >"$pdf"

source "$(dirname "${BASH_SOURCE[0]}")/x11_drive.sh"

# Starts the installed program with the given PATH and drives one
# extraction into the folder $1, up to the box that ends it.
start_extraction() {
    local folder=$1 search_path=$2
    env PATH="$search_path" "$prefix/bin/orvane" >"$scratch/stdout" 2>"$scratch/stderr" &
    program_pid=$!
    main=$(window_named "Pdf图片提取") || true
    [ -n "$main" ] || { fail "no main window"; return 1; }
    drive_extraction "$main" "$pdf" "$folder" || { fail "$drive_error"; return 1; }
}

# Ends a program that a failed step left running.
stop_program() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}

# Closes the main window as a window manager would and waits for the end.
close_program() {
    "$window_tool" close "$main" >/dev/null
    local status=0
    timeout 20 tail --pid="$program_pid" -f /dev/null || true
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The stand-in found on PATH, none beside the program.
out="$scratch/out folder"
mkdir -p "$out"
failures_before=$failures
if start_extraction "$out" "$standin"; then
    if dismiss "信息"; then
        pass "completion box"
    else
        fail "the completion box did not close"
    fi
    # The tool writes into a private staging folder inside the output
    # folder, whose files move in when it has finished them.
    root=$(sed -n 6p "$scratch/tool-arguments" 2>/dev/null)
    printf '%s\n' -f 1 -l 3 "$pdf" "$root" >"$scratch/expected-arguments"
    if cmp -s "$scratch/expected-arguments" "$scratch/tool-arguments" &&
        [[ $root == "$out"/.orvane-staging-??????/0/pdf ]]; then
        pass "the stand-in pdfimages ran with -f 1 -l 3 PDF ROOT"
    else
        fail "pdfimages arguments: $(cat "$scratch/tool-arguments" 2>/dev/null || echo none)"
    fi
    listing=$(cd "$out" && ls)
    [ "$listing" = "pdf-000.jpeg" ] || fail "the output folder holds: $listing"
    got=$(identify -format '%m %wx%h' "$out/pdf-000.jpeg" 2>/dev/null || echo "unreadable")
    [ "$got" = "JPEG 3x2" ] || fail "pdf-000.jpeg: $got"
    # Window managers on X match the window to the desktop entry by the
    # instance part of WM_CLASS.
    wm_class=$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\([^"]*\)".*/\1/p')
    [ "$wm_class" = "$(entry_value StartupWMClass)" ] ||
        fail "WM_CLASS instance '$wm_class' is not the entry's StartupWMClass"
    close_program
    [ ! -s "$scratch/stdout" ] || fail "standard output: $(cat "$scratch/stdout")"
    [ "$failures" -ne "$failures_before" ] || pass "extraction with pdfimages from PATH"
else
    stop_program
fi

# No tool anywhere: the line on standard output and a warning box, and
# nothing written.
out="$scratch/out2"
mkdir -p "$out"
rm -f "$scratch/tool-arguments"
failures_before=$failures
if start_extraction "$out" "$scratch/empty"; then
    if dismiss "信息"; then
        pass "warning box"
    else
        fail "the warning box did not close"
    fi
    close_program
    [ "$(cat "$scratch/stdout")" = "CreateProcess failed (2)." ] ||
        fail "standard output: $(cat "$scratch/stdout")"
    [ -z "$(ls -A "$out")" ] || fail "files written without a tool: $(ls -A "$out")"
    [ "$failures" -ne "$failures_before" ] || pass "missing tool reported"
else
    stop_program
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
