# Sourced by the tests that need a real X server. Called first thing as
#   orvane_under_xvfb "NAME" "TOOL ..." "$0" "$@"
# it checks that the tools are there and runs the script again inside its
# own xvfb-run; inside, it returns and leaves the script's own arguments in
# ORVANE_ARGS.
orvane_under_xvfb() {
    local name=$1 tools=$2 script=$3
    shift 3
    if [ "${1:-}" = "--inside" ]; then
        shift
        ORVANE_ARGS=("$@")
        return 0
    fi
    local tool
    for tool in xvfb-run xauth $tools; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$script" --inside "$@"
}
