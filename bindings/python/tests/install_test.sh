#!/usr/bin/env bash
# install_test.sh PYTHON SOURCE LIBRARY: the module installs offline into a
# virtual environment with Debian's setuptools, as the README says, and
# works from there.
set -euo pipefail
python=$1 source=$2 library=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source" "$work/python"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/python" >"$work/pip.log" 2>&1 ||
    { cat "$work/pip.log"; exit 1; }
cd "$work"
ZELTCRYPT_LIBRARY=$library "$work/venv/bin/python" -c '
import zeltcrypt
text = zeltcrypt.encrypt("installed key text", "hunter2")
assert zeltcrypt.decrypt("installed key text", text) == "hunter2", text
print("installed module at", zeltcrypt.__file__)'
