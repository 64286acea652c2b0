#!/usr/bin/env bash
# nupkg_test.sh NUPKG SOURCE VECTORS: the package installs from a local
# folder with Debian's nuget (no feed), holds what it should, and its
# assembly and Linux library give the frozen answers under mono.
set -euo pipefail
nupkg=$1 source=$2 vectors=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/feed" "$work/run"
cp "$nupkg" "$work/feed/"
HOME=$work nuget install Zeltcrypt -Source "$work/feed" -OutputDirectory "$work/packages" -NonInteractive \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
installed=$(echo "$work"/packages/Zeltcrypt.*)
for file in lib/net45/Zeltcrypt.dll lib/net45/Zeltcrypt.xml lib/net45/Zeltcrypt.dll.config \
            runtimes/linux-x64/native/libzeltcrypt.so runtimes/win-x64/native/zeltcrypt.dll; do
    [ -f "$installed/$file" ] || { echo "the installed package lacks $file"; exit 1; }
done
# mono takes the native library by its plain name from the package's
# folder here, in place of the dllmap's system library.
cp "$installed/lib/net45/Zeltcrypt.dll" "$work/run/"
mcs -nologo -warnaserror -r:"$work/run/Zeltcrypt.dll" -out:"$work/run/FrozenAnswers.exe" "$(dirname "$0")/FrozenAnswers.cs"
LD_LIBRARY_PATH=$installed/runtimes/linux-x64/native mono "$work/run/FrozenAnswers.exe" "$vectors"
echo "$(basename "$nupkg") installed from a local folder: the frozen answers under mono"
