#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and builds an outside
# project against it twice: with find_package and with pkg-config.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libzeltcrypt.so)")
expected=$("$prefix/bin/zeltcrypt" encrypt --key-file <(echo "consumer key") <<<"consumer")

cmake -S "$source" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
got=$(LD_LIBRARY_PATH=$libdir "$work/cmake/consumer")
[ "$got" = "$expected" ] || { echo "find_package consumer gave '$got', tool '$expected'"; exit 1; }

export PKG_CONFIG_PATH=$libdir/pkgconfig
# The .pc names its configured prefix, as Debian's do; installed elsewhere,
# pkg-config takes the prefix from where the file is, which it can for a
# libdir of one level (lib, not Debian's lib/x86_64-linux-gnu), or is told it.
grep -qx "prefix=$ZELTCRYPT_PREFIX" "$libdir/pkgconfig/zeltcrypt.pc" || { echo "the .pc names another prefix"; exit 1; }
relocate=--define-prefix
[ "$libdir" = "$prefix/lib" ] || relocate=--define-variable=prefix=$prefix
# shellcheck disable=SC2046
cc -o "$work/pc-consumer" "$source/consumer.c" $(pkg-config "$relocate" --cflags --libs zeltcrypt)
got=$(LD_LIBRARY_PATH=$libdir "$work/pc-consumer")
[ "$got" = "$expected" ] || { echo "pkg-config consumer gave '$got', tool '$expected'"; exit 1; }
[ "$(pkg-config --modversion zeltcrypt)" = "$ZELTCRYPT_VERSION" ]
# The Python module lands where Debian's python3 looks under the prefix.
module=$(dirname "$(dirname "$(find "$prefix" -path '*/zeltcrypt/__init__.py')")")
folder=$ZELTCRYPT_PREFIX/${module#"$prefix"/}
/usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$folder" ||
    { echo "python3 does not look in $folder"; exit 1; }
echo "installed package works with find_package and pkg-config; python3 finds the module in $folder"
