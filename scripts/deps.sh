#!/usr/bin/env bash
# Sourced by the other scripts (and draw-images.sh): the project's
# folder (orvane_root), its build folder (orvane_build_dir, ORVANE_BUILD_DIR
# when set), and functions that install, with apt-get, whichever of the
# project's Debian packages are missing and build the program alone or
# everything; then the sanitized build of sanitize.sh and fuzz.sh.
orvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
orvane_build_dir=${ORVANE_BUILD_DIR:-$orvane_root/build}

# What building and running the program need, and no more: run.sh
# installs only these.
orvane_packages=(
    cmake g++ make ccache pkg-config
    qt6-base-dev libfreeimage-dev libdeflate-dev zlib1g-dev libjpeg62-turbo-dev
    libturbojpeg0-dev libqpdf-dev
    poppler-utils
    qt6-translations-l10n
    fonts-wqy-microhei libfontconfig-dev
    libx11-dev
)

# What the suite and the benchmarks need on top: the X server and the
# tools that drive and photograph the program, the validators of the
# installed files, and the tools the tests and benchmarks compare with.
orvane_test_packages=(
    libbenchmark-dev libpng-dev libspng-dev
    xvfb xauth x11-utils x11-apps imagemagick xdotool
    desktop-file-utils appstream man-db
    qpdf
    mupdf-tools
)

# What scripts/package.sh needs on top of the first list: what makes the
# Debian package and checks it.
orvane_package_packages=(dpkg-dev file lintian)

# What scripts/sanitize.sh and scripts/fuzz.sh need on top: clang with its
# sanitizer and libFuzzer runtimes.
orvane_sanitizer_packages=(clang libclang-rt-14-dev libfuzzer-14-dev)

# Installs whichever of the packages given (those that build and run the
# program by default) are missing.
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

# Every package the scripts of the suite and the package use.
orvane_install_all() {
    orvane_install_missing "${orvane_packages[@]}" "${orvane_test_packages[@]}" \
        "${orvane_package_packages[@]}"
}

# orvane_build BUILD_DIR [CMAKE_OPTION...] [--target TARGET...]:
# configures with the options given and builds the targets given,
# everything when none is.
orvane_build() {
    local build_dir=$1
    shift
    local options=() targets=()
    while [ $# -gt 0 ]; do
        if [ "$1" = --target ]; then
            shift
            targets=(--target "$@")
            break
        fi
        options+=("$1")
        shift
    done
    cmake -S "$orvane_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
}

# Installs what is missing and builds everything in orvane_build_dir: the
# program, the suite and the benchmarks.
orvane_prepare() {
    orvane_install_all
    orvane_build "$orvane_build_dir" -DORVANE_DEVELOPMENT=ON
}

# Installs what the program needs and builds the program alone, for a first
# start. The configure leaves the suite and the benchmarks out, since what
# they need is not installed (a build folder that scripts/test.sh set up
# keeps them; only the program is built here all the same).
orvane_prepare_program() {
    orvane_install_missing
    orvane_build "$orvane_build_dir" --target orvane
}

# The build of scripts/sanitize.sh and scripts/fuzz.sh: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets
# included. The libraries carry libFuzzer's coverage counters; only the
# fuzz targets link its runtime.
orvane_sanitize_dir=${ORVANE_SANITIZE_DIR:-$orvane_root/build-sanitize}

# The time (seconds) and memory (MB) one input may take before libFuzzer
# reports it, the same in sanitize.sh's run over the seeds and in fuzzing.
orvane_fuzz_limits=(-timeout=30 -rss_limit_mb=4096)

orvane_configure_sanitized() {
    local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S "$orvane_root" -B "$orvane_sanitize_dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_DEVELOPMENT=ON \
        -DORVANE_BUILD_BENCHMARKS=OFF -DORVANE_FUZZ=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -fsanitize=fuzzer-no-link" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
}
