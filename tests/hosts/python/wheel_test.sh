#!/usr/bin/env bash
# wheel_test.sh PYTHON MAKE_WHEEL STAGE LIBRARY TESTS VECTORS: the Linux wheel
# installs offline into a fresh virtual environment of Debian's python3,
# without the system's site packages, LD_LIBRARY_PATH or ZELTCRYPT_LIBRARY,
# and gives the frozen answers through the copy of the library it carries.
set -euo pipefail
python=$1 make_wheel=$2 stage=$3 library=$4 tests=$5 vectors=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wheel=$(bash "$make_wheel" "$stage" "$library" "$work/dist")
# The tag is the manylinux level that every versioned symbol of the
# library allows, never older than the newest glibc version it needs.
tag=$("$python" "$(dirname "$make_wheel")/wheel_tag.py" "$library")
glibc=$(readelf -V -W "$library" | grep -oE 'Name: GLIBC_2\.[0-9]+' | cut -d. -f2 | sort -n | tail -n1)
level=${tag#manylinux_2_}
[ "${level%%_*}" -ge "$glibc" ] || { echo "$tag is older than GLIBC_2.$glibc"; exit 1; }
expected=zeltcrypt-$("$python" -c "import sys; sys.path.insert(0, '$stage'); from zeltcrypt._version import __version__; print(__version__)")-py3-none-$tag.whl
[ "$(basename "$wheel")" = "$expected" ] || { echo "the wheel is $(basename "$wheel"), not $expected"; exit 1; }
# A wheel with a native library inside is platlib, and its metadata says
# where the project lives and what it is for.
unzip -p "$wheel" '*.dist-info/WHEEL' | grep -qx 'Root-Is-Purelib: false' || { echo "the wheel is purelib"; exit 1; }
unzip -p "$wheel" '*.dist-info/WHEEL' | grep -qx "Tag: py3-none-$tag" || { echo "WHEEL has another tag"; exit 1; }
metadata=$(unzip -p "$wheel" '*.dist-info/METADATA')
for line in 'Classifier: Topic :: Security :: Cryptography' 'Classifier: Operating System :: POSIX :: Linux' \
            'Classifier: Programming Language :: Python :: 3.11' 'Project-URL: Source, https://'; do
    grep -qF "$line" <<<"$metadata" || { echo "the wheel's METADATA lacks $line"; exit 1; }
done
"$python" -m venv "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index "$wheel" >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }
cd "$work"
env -u LD_LIBRARY_PATH -u ZELTCRYPT_LIBRARY -u PYTHONPATH ZELTCRYPT_VECTORS="$vectors" PYTHONDONTWRITEBYTECODE=1 \
    "$work/venv/bin/python" - "$work/venv" "$tests" <<'PYTHON'
import importlib.metadata, os, sys, unittest
venv, tests = sys.argv[1], sys.argv[2]
import zeltcrypt
own = zeltcrypt.Library().path
assert own.startswith(os.path.realpath(venv)) or own.startswith(venv), f"the library loaded is {own}"
assert importlib.metadata.version("zeltcrypt") == zeltcrypt.__version__
sys.path.insert(0, tests)
import test_zeltcrypt
result = unittest.TextTestRunner(verbosity=1).run(unittest.defaultTestLoader.loadTestsFromModule(test_zeltcrypt))
sys.exit(0 if result.wasSuccessful() else 1)
PYTHON
echo "$(basename "$wheel") in a fresh venv: the frozen answers through its own library"
