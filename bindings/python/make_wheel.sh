#!/usr/bin/env bash
# make_wheel.sh STAGE LIBRARY OUTDIR: the wheel of the package staged in
# STAGE (the build tree's copy), carrying LIBRARY inside the package, into
# OUTDIR, built offline with Debian's python3-build and setuptools.
#   libzeltcrypt.so.1  a Linux wheel (x86_64 or aarch64), tagged with the
#                      manylinux level that every versioned symbol it
#                      needs allows (wheel_tag.py)
#   zeltcrypt.dll      a Windows wheel, tagged win_amd64
# A wheel with a native library is platlib (Root-Is-Purelib: false), which
# setuptools does not know of a package without extensions: its WHEEL is
# mended and the wheel packed again. Prints the wheel's path.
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
        platform=$(/usr/bin/python3 "$(dirname "$0")/wheel_tag.py" "$library") ;;
    *) echo "make_wheel.sh: $library is no zeltcrypt library" >&2; exit 2 ;;
esac
mkdir -p "$out"
(cd "$work/project" && /usr/bin/python3 -m build --wheel --no-isolation \
    -C--build-option=--plat-name="$platform" --outdir "$work/dist") >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
built=$(ls "$work"/dist/*.whl)
/usr/bin/python3 -m wheel unpack --dest "$work/unpacked" "$built" >/dev/null
sed -i 's/^Root-Is-Purelib: true$/Root-Is-Purelib: false/' "$work"/unpacked/*/*.dist-info/WHEEL
grep -qx 'Root-Is-Purelib: false' "$work"/unpacked/*/*.dist-info/WHEEL
mkdir "$work/packed"
/usr/bin/python3 -m wheel pack --dest-dir "$work/packed" "$work"/unpacked/* >/dev/null
wheel=$(ls "$work"/packed/*.whl)
cp "$wheel" "$out/"
echo "$out/$(basename "$wheel")"
