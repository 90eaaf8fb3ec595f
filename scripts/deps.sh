#!/usr/bin/env bash
# Sourced by run.sh and test.sh: the project's folder (orvane_root), its
# build folder (orvane_build_dir, ORVANE_BUILD_DIR when set), and functions
# that install, with apt-get, whichever of the project's Debian packages are
# missing and build everything.
orvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
orvane_build_dir=${ORVANE_BUILD_DIR:-$orvane_root/build}

orvane_packages=(
    cmake g++ make ccache pkg-config
    qt6-base-dev libfreeimage-dev poppler-utils libbenchmark-dev
    qt6-translations-l10n
    fonts-wqy-microhei libfontconfig-dev
    libx11-dev
    xvfb xauth x11-utils x11-apps imagemagick xdotool
    desktop-file-utils appstream man-db
    dpkg-dev file lintian
)

# What scripts/sanitize.sh and scripts/fuzz.sh need on top: clang with its
# sanitizer and libFuzzer runtimes.
orvane_sanitizer_packages=(clang libclang-rt-14-dev libfuzzer-14-dev)

# Installs whichever of the packages given (the project's own by default)
# are missing.
orvane_install_missing() {
    local wanted=("$@")
    if [ ${#wanted[@]} -eq 0 ]; then
        wanted=("${orvane_packages[@]}")
    fi
    local missing=()
    local pkg
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

orvane_build() {
    local build_dir=$1
    shift
    cmake -S "$orvane_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$build_dir" --parallel "$(nproc)"
}

# Installs what is missing and builds everything in orvane_build_dir.
orvane_prepare() {
    orvane_install_missing
    orvane_build "$orvane_build_dir"
}
