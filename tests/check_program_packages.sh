#!/usr/bin/env bash
# A plain configure of the program, as scripts/run.sh and scripts/package.sh
# make it, must find nothing outside the first list of scripts/deps.sh: a
# clean machine has only those (and a minimal Debian) when it configures.
#
# Configures the source tree alone into a scratch folder, takes every file
# and folder the build will use (the targets' include folders and
# libraries, the programs and package folders in the cache, pkg-config's
# modules),
# asks dpkg which package owns each, and fails when no owner is one of the
# first list, a package those depend on, or part of every minimal Debian.
#   check_program_packages.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
scratch=$2
# The list is read from deps.sh itself, so that the check follows it.
source "$source_dir/scripts/deps.sh"

rm -rf "$scratch"
# CMake's file API tells what each target compiles and links with.
mkdir -p "$scratch/build/.cmake/api/v1/query"
touch "$scratch/build/.cmake/api/v1/query/codemodel-v2"
if ! cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    echo "FAIL: the program alone does not configure" >&2
    exit 1
fi
cache=$scratch/build/CMakeCache.txt

# --- What the first list brings: those packages, what they depend on
# (apt installs no recommends for them), and what every minimal Debian has
# (the required packages and apt).
declare -A installed provider allowed
while IFS=$'\t' read -r package status priority essential provides; do
    [ "${status:0:2}" = "ii" ] || continue
    installed[$package]=1
    # git too: the README's first command is the clone.
    if [ "$priority" = required ] || [ "$essential" = yes ] || [ "$package" = apt ] ||
        [ "$package" = git ]; then
        allowed[$package]=1
    fi
    IFS=',' read -ra virtuals <<<"$provides"
    for virtual in "${virtuals[@]}"; do
        virtual=${virtual%%(*}
        virtual=${virtual// /}
        [ -n "$virtual" ] && provider[$virtual]="${provider[$virtual]:-} $package"
    done
done < <(dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\t${Priority}\t${Essential}\t${Provides}\n')

pending=("${orvane_packages[@]}")
for package in "${!allowed[@]}"; do
    pending+=("$package")
done
declare -A visited
while [ ${#pending[@]} -gt 0 ]; do
    package=${pending[-1]}
    unset 'pending[-1]'
    [ -z "${visited[$package]:-}" ] || continue
    visited[$package]=1
    if [ -z "${installed[$package]:-}" ]; then
        # A name of the list not installed here: its providers stand in.
        for other in ${provider[$package]:-}; do pending+=("$other"); done
        continue
    fi
    allowed[$package]=1
    depends=$(dpkg-query -W -f='${Depends},${Pre-Depends}' "$package" 2>/dev/null || true)
    IFS=',|' read -ra names <<<"$depends"
    for name in "${names[@]}"; do
        name=${name%%(*}
        name=${name%%:*}
        name=${name// /}
        [ -n "$name" ] || continue
        # Every installed alternative counts, and every provider of a name.
        [ -n "${installed[$name]:-}" ] && pending+=("$name")
        for other in ${provider[$name]:-}; do pending+=("$other"); done
    done
done

# --- What the configure found.
found=()
# What the targets compile and link with, as CMake's file API says.
if ! inputs=$(cmake -DBUILD="$scratch/build" -P "$source_dir/tests/list_build_inputs.cmake" 2>&1); then
    echo "$inputs" >&2
    echo "FAIL: the targets' inputs could not be read" >&2
    exit 1
fi
while IFS= read -r input; do
    case $input in
    "" | "$source_dir"* | "$scratch"*) ;;
    -l*)
        # A library by name: where the compiler's linker finds it.
        library=$(${CXX:-c++} -print-file-name="lib${input#-l}.so")
        case $library in
        /*) found+=("$library") ;;
        *) found+=("library $input") ;;
        esac
        ;;
    *) [ -e "$input" ] && found+=("$input") ;;
    esac
done <<<"$inputs"
# The programs the configure settled on and the package folders it read.
while IFS= read -r line; do
    name=${line%%:*}
    value=${line#*=}
    case $value in
    "$source_dir"* | "$scratch"*) continue ;;
    esac
    case $line in
    *:FILEPATH=/*) [ -f "$value" ] && [ -x "$value" ] && found+=("$value") ;;
    *_DIR:PATH=/*) [ -d "$value" ] && found+=("$value") ;;
    esac
done < <(grep -E '^[A-Za-z0-9_.+-]+:(FILEPATH|PATH)=/' "$cache")
# pkg-config's modules, by the .pc file each was read from.
while IFS= read -r module; do
    [ -n "$module" ] || continue
    pc=$(pkg-config --path "$module" 2>/dev/null || true)
    if [ -n "$pc" ]; then
        found+=("$pc")
    else
        found+=("pkg-config module $module")
    fi
done < <(sed -n 's/^__pkg_config_arguments_[^=]*=//p' "$cache" | tr ';' '\n' |
    grep -Ev '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)?$' |
    sed 's/[<>=].*//')

if [ ${#found[@]} -eq 0 ]; then
    echo "FAIL: the configure found nothing to check; the cache was not read" >&2
    exit 1
fi

# The packages that own a path, as dpkg knows it, one a line.
owners_of() {
    { dpkg -S "$1" 2>/dev/null || true; } | sed -n "s|: $1\$||p" | tr ',' '\n' |
        sed 's/:.*//; s/ //g' | sort -u
}

failures=0
checked=0
for path in "${found[@]}"; do
    case $path in
    "pkg-config module "* | "library "*)
        echo "FAIL: $path is not found here" >&2
        failures=$((failures + 1))
        continue
        ;;
    esac
    real=$(realpath -e "$path")
    owners=$(owners_of "$real")
    # Debian 12 merges /bin and /lib into /usr, while dpkg may know a file
    # by either name.
    case $real in
    /usr/*) [ -n "$owners" ] || owners=$(owners_of "${real#/usr}") ;;
    *) [ -n "$owners" ] || owners=$(owners_of "/usr$real") ;;
    esac
    if [ -z "$owners" ]; then
        echo "FAIL: $path ($real) belongs to no package" >&2
        failures=$((failures + 1))
        continue
    fi
    checked=$((checked + 1))
    ok=
    for owner in $owners; do
        [ -n "${allowed[$owner]:-}" ] && ok=1
    done
    if [ -z "$ok" ]; then
        echo "FAIL: $path comes from $(echo $owners), which the first list of scripts/deps.sh does not install" >&2
        failures=$((failures + 1))
    fi
done
echo "checked $checked paths the configure found against ${#allowed[@]} packages"
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "PASS: the program configures with the first list of scripts/deps.sh alone"
