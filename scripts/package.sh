#!/usr/bin/env bash
# Builds a Release tree in build-package/ (ORVANE_PACKAGE_DIR overrides it)
# and makes the Debian package there with CPack; then runs lintian on it.
#   ORVANE_MAINTAINER="Name <address>" scripts/package.sh
# names the package's maintainer; without it, git's user of this tree.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
orvane_install_missing "${orvane_packages[@]}" "${orvane_package_packages[@]}"

package_dir=${ORVANE_PACKAGE_DIR:-$orvane_root/build-package}

# The same tree makes the same package: its dates come from the last commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$orvane_root" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$orvane_root" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

# Debian's hardening flags, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

maintainer_option=()
if [ -n "${ORVANE_MAINTAINER:-}" ]; then
    maintainer_option=(-DORVANE_PACKAGE_MAINTAINER="$ORVANE_MAINTAINER")
fi

cmake -S "$orvane_root" -B "$package_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DORVANE_DEVELOPMENT=OFF \
    "${maintainer_option[@]}"
cmake --build "$package_dir" --parallel "$(nproc)"
rm -f "$package_dir"/orvane_*.deb
(cd "$package_dir" && cpack -G DEB)

deb=$(ls "$package_dir"/orvane_*.deb)
echo "Package: $deb"
# Errors fail the script; warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
