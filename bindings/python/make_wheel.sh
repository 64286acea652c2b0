#!/usr/bin/env bash
# make_wheel.sh STAGE LIBRARY OUTDIR: the wheel of the package staged in
# STAGE (the build tree's copy), carrying LIBRARY inside the package, into
# OUTDIR, built offline with Debian's python3-build and setuptools.
#   libzeltcrypt.so.1  a Linux wheel, tagged manylinux_2_NN_ARCH, where 2.NN
#                      is the newest glibc symbol version that it needs
#   zeltcrypt.dll      a Windows wheel, tagged win_amd64
# Prints the wheel's path.
set -euo pipefail
stage=$1 library=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$stage" "$work/project"
rm -rf "$work/project/zeltcrypt/__pycache__"
case $(basename "$library") in
    zeltcrypt.dll)
        cp "$library" "$work/project/zeltcrypt/zeltcrypt.dll"
        platform=win_amd64 ;;
    libzeltcrypt.so*)
        cp "$library" "$work/project/zeltcrypt/libzeltcrypt.so.1"
        glibc=$(objdump -T "$library" | grep -oE 'GLIBC_2\.[0-9]+' | sort -t. -k2 -n | tail -n1)
        arch=$(objdump -f "$library" | sed -n 's/^architecture: //p' | cut -d, -f1)
        case $arch in
            i386:x86-64) arch=x86_64 ;;
            aarch64) ;;
            *) echo "make_wheel.sh: no wheel tag for the architecture $arch" >&2; exit 1 ;;
        esac
        platform=manylinux_2_${glibc#GLIBC_2.}_$arch ;;
    *) echo "make_wheel.sh: $library is no zeltcrypt library" >&2; exit 2 ;;
esac
mkdir -p "$out"
(cd "$work/project" && /usr/bin/python3 -m build --wheel --no-isolation \
    -C--build-option=--plat-name="$platform" --outdir "$work/dist") >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
wheel=$(ls "$work"/dist/*.whl)
cp "$wheel" "$out/"
echo "$out/$(basename "$wheel")"
