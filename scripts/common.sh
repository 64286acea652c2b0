# Shared by scripts/check and scripts/demo: installs what is missing, builds.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The caller's JOBS wins: a shared machine's user knows better than nproc.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Every build and its log live here; a fresh clone has no such folder yet.
mkdir -p "$ROOT/build"

# The one decision on how to run as root.
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)

# What every build needs, and, one list for each, what each build adds:
# the demo, the compiler alone; native, the suite (the oracles, GoogleTest, Google Benchmark, valgrind,
# the bindings' runtimes); the cross builds; the packages.
BUILD_PACKAGES=(cmake make pkg-config binutils libcli11-dev libacl1-dev rapidjson-dev libpugixml-dev libyaml-dev)
declare -A NEEDS=(
    [demo]="g++"
    [native]="g++ devscripts libcrypto++-dev libgcrypt20-dev libgtest-dev libbenchmark-dev valgrind python3 python3-venv
              python3-setuptools python3-wheel python3-build python3-mypy mono-mcs mono-runtime unzip"
    [fuzz]="g++ clang libclang-rt-dev libcrypto++-dev"
    [clang]="clang libclang-rt-dev"
    [matrix]="clang libclang-rt-dev dpkg-dev"
    [windows]="g++-mingw-w64-x86-64-posix wine wine64 libgcrypt-mingw-w64-dev googletest dpkg-dev clang lld python3
               python3-build python3-setuptools python3-wheel mono-mcs"
    [aarch64]="g++-aarch64-linux-gnu qemu-user googletest dpkg-dev"
    [s390x]="g++-s390x-linux-gnu qemu-user googletest dpkg-dev"
    [deb]="g++ python3 dpkg-dev debhelper dh-python pkgconf lintian blhc mmdebstrap file gzip python3-build
           python3-setuptools python3-wheel python3-venv g++-aarch64-linux-gnu"
    [zip]="g++-mingw-w64-x86-64-posix dpkg-dev wine wine64 unzip groff-base mono-mcs python3-build python3-setuptools
           python3-wheel"
    [nuget]="mono-mcs mono-runtime nuget binutils-mingw-w64-x86-64 g++-aarch64-linux-gnu unzip dpkg-dev"
    [reproducible]="g++ python3 dpkg-dev debhelper dh-python pkgconf file g++-mingw-w64-x86-64-posix git groff-base mono-mcs python3-build
                    python3-setuptools python3-wheel"
)

# InstallFor BUILD: what BUILD needs, installed where it is missing.
InstallFor() {
    local needs
    read -ra needs <<<"$(tr '\n' ' ' <<<"${NEEDS[$1]}")"
    InstallMissing "${BUILD_PACKAGES[@]}" "${needs[@]}"
}

# Installs the Debian packages that are not installed yet, and only those.
# Without apt (not a Debian system) it only says what the build needs.
InstallMissing() {
    if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
        echo "no apt here: the build needs (as Debian names them) $*" >&2
        return 0
    fi
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing the Debian packages that are missing: ${missing[*]}"
    local stamp=$ROOT/build/.apt-updated
    # One update serves all the installs of a session's runs.
    if [ -z "$(find "$stamp" -mmin -120 2>/dev/null)" ]; then
        "${SUDO[@]}" apt-get update -qq
        mkdir -p "$ROOT/build" && touch "$stamp"
    fi
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# BuildTree NAME [cmake options...] [-- TARGET...]: configures build/NAME
# and builds it, or only the TARGETs and what they need. The build's whole
# output goes to its log, shown when it fails; on a terminal its progress
# stays in view on one line, elsewhere each step says when it is done and
# how long it took, and a build of named targets, short enough for that,
# names each file as it is compiled and each target as it is done.
BuildTree() {
    local name=$1 log start options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    log=$ROOT/build/$name.log
    echo "$name: configuring and building in build/$name with $JOBS jobs (log: build/$name.log)"
    start=$SECONDS
    if ! cmake -S "$ROOT" -B "$ROOT/build/$name" "${options[@]}" >"$log" 2>&1; then
        cat "$log"
        echo "build $name failed" >&2
        return 1
    fi
    echo "$name: configured in $((SECONDS - start)) s"
    start=$SECONDS
    local status=0
    if [ -t 1 ]; then
        set +e +o pipefail
        cmake --build "$ROOT/build/$name" -j "$JOBS" "${targets[@]}" 2>&1 | tee -a "$log" |
            grep --line-buffered -oE '^\[ *[0-9]+%\] [^ ]+ [^ ]+ [^ ]+' |
            while IFS= read -r line; do printf '\r\033[K%s: %.70s' "$name" "$line"; done
        status=${PIPESTATUS[0]}
        set -e -o pipefail
        printf '\r\033[K'
    elif [ ${#targets[@]} -gt 0 ]; then
        set +e +o pipefail
        cmake --build "$ROOT/build/$name" -j "$JOBS" "${targets[@]}" 2>&1 | tee -a "$log" |
            sed -nuE -e "s/^(\[ *[0-9]+%\] )?Built target (.*)/$name: built \2/p" \
                -e "s|^\[ *[0-9]+%\] Building [A-Z]+ object (.*)CMakeFiles/[^/]*\.dir/(.*)\.o\$|$name: compiling \1\2|p" |
            { declare -A seen=()
              while IFS= read -r line; do
                  # make checks a target again for each goal that needs it
                  [ -n "${seen[$line]:-}" ] || echo "$line ($((SECONDS - start)) s)"
                  seen[$line]=1
              done; }
        status=${PIPESTATUS[0]}
        set -e -o pipefail
    else
        cmake --build "$ROOT/build/$name" -j "$JOBS" >>"$log" 2>&1 || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        cat "$log"
        echo "build $name failed" >&2
        return 1
    fi
    echo "$name: built in $((SECONDS - start)) s"
}

# The libraries of the tool's configuration formats for a cross build, from
# Debian's source packages: fetched through a private apt configuration in
# build/apt (a deb-src line for the host's own Debian mirror; the host's
# configuration is left as it is), unpacked once, then built with the cross
# toolchain into build/NAME-fields; prints the prefix for CMAKE_PREFIX_PATH.
CrossFieldLibraries() {
    local name=$1 toolchain=$2 apt=$ROOT/build/apt log=$ROOT/build/$1-fields.log
    local tree=$ROOT/build/$name-fields
    if [ ! -f "$apt/src/.unpacked" ]; then
        local site release
        read -r site release < <(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT) $(TARGET_OF)' |
            awk '$3 == "main" && $4 == "deb" && $2 !~ /-/ { print $1, $2; exit }')
        [ -n "${site:-}" ] || { site=http://deb.debian.org/debian; release=$(. /etc/os-release && echo "$VERSION_CODENAME"); }
        mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src"
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $site $release main" \
            >"$apt/sources.list"
        local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                       -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1
                       -o APT::Sandbox::User="$(id -un)")
        { apt-get "${options[@]}" update &&
          (cd "$apt/src" && rm -rf ./* && apt-get "${options[@]}" source pugixml libyaml rapidjson); } \
            >"$ROOT/build/apt.log" 2>&1 || { cat "$ROOT/build/apt.log"; echo "Debian's sources failed" >&2; return 1; }
        touch "$apt/src/.unpacked"
    fi
    if [ ! -f "$tree/prefix/include/rapidjson/reader.h" ]; then
        local library source
        for library in pugixml libyaml; do
            source=$(find "$apt/src" -mindepth 1 -maxdepth 1 -type d -name "$library-*" | head -n 1)
            { cmake -S "$source" -B "$tree/$library" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
                  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
                  -DINSTALL_CMAKE_DIR=lib/cmake/yaml -DCMAKE_INSTALL_PREFIX="$tree/prefix" &&
              cmake --build "$tree/$library" -j "$JOBS" && cmake --install "$tree/$library"; } >>"$log" 2>&1 \
                || { cat "$log"; echo "$library for $name failed" >&2; return 1; }
        done
        source=$(find "$apt/src" -mindepth 1 -maxdepth 1 -type d -name "rapidjson-*" | head -n 1)
        mkdir -p "$tree/prefix/include" && cp -r "$source/include/rapidjson" "$tree/prefix/include/"
    fi
    echo "$tree/prefix"
}

# GoogleTest from Debian's sources, built with a cross toolchain into
# build/NAME-gtest; prints the prefix to hand to CMAKE_PREFIX_PATH.
CrossGoogleTest() {
    local name=$1 toolchain=$2 log=$ROOT/build/$1-gtest.log
    local tree=$ROOT/build/$name-gtest
    if [ ! -f "$tree/prefix/include/gtest/gtest.h" ]; then
        { cmake -S /usr/src/googletest -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
              -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$tree/prefix" &&
          cmake --build "$tree" -j "$JOBS" && cmake --install "$tree"; } >"$log" 2>&1 \
            || { cat "$log"; echo "GoogleTest for $name failed" >&2; return 1; }
    fi
    echo "$tree/prefix"
}

# CrossPrefixes NAME TOOLCHAIN: GoogleTest and the libraries of the tool's
# formats for a cross build, side by side (each is mostly one large file to
# compile, or sources to fetch); prints both prefixes for CMAKE_PREFIX_PATH.
CrossPrefixes() {
    local out=$ROOT/build/$1-prefix gtest fields failed=0
    CrossGoogleTest "$@" >"$out.gtest" &
    gtest=$!
    CrossFieldLibraries "$@" >"$out.fields" &
    fields=$!
    wait "$gtest" || failed=1
    wait "$fields" || failed=1
    [ $failed -eq 0 ] || return 1
    echo "$(cat "$out.gtest");$(cat "$out.fields")"
}

# The Windows build of scripts/check windows, into WINDOWS_OPTIONS: the
# zip is made from its tree (scripts/package zip), so it is built for the
# same bytes from any folder, and what it packs as it builds (the wheel) is
# dated at the commit, as scripts/package dates everything; the DLL the
# suite ran against under wine is the one shipped.
WindowsOptions() {
    SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
    local toolchain=$ROOT/cmake/toolchain-mingw64.cmake prefixes
    prefixes=$(CrossPrefixes windows "$toolchain")
    WINDOWS_OPTIONS=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefixes"
                     -DZELTCRYPT_BENCH=ON -DZELTCRYPT_REPRODUCIBLE=ON)
}
