#!/usr/bin/env bash
# make_nupkg.sh SOURCE VERSION LINUX_LIBRARY WINDOWS_DLL OUTDIR: the NuGet
# package Zeltcrypt.VERSION.nupkg, made offline with mcs and Debian's nuget:
# the assembly and its XML documentation, mono's dllmap, and the native
# library of each runtime under runtimes/<rid>/native. Prints its path.
set -euo pipefail
source=$1 version=$2 linux=$3 windows=$4 out=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/lib/net45" "$tree/runtimes/linux-x64/native" "$tree/runtimes/win-x64/native"
mcs -nologo -warnaserror -target:library -doc:"$tree/lib/net45/Zeltcrypt.xml" -out:"$tree/lib/net45/Zeltcrypt.dll" \
    "$source/PasswordText.cs"
/usr/bin/python3 "$source/deterministic_mvid.py" "$tree/lib/net45/Zeltcrypt.dll"
cp "$source/Zeltcrypt.dll.config" "$tree/lib/net45/"
cp "$linux" "$tree/runtimes/linux-x64/native/libzeltcrypt.so"
cp "$windows" "$tree/runtimes/win-x64/native/zeltcrypt.dll"
sed "s|@PROJECT_VERSION@|$version|" "$source/package.xml.in" >"$tree/Zeltcrypt.nuspec"
mkdir -p "$out"
(cd "$tree" && HOME=$work nuget pack Zeltcrypt.nuspec -OutputDirectory "$out" -NoPackageAnalysis -NonInteractive) \
    >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; exit 1; }
echo "$out/Zeltcrypt.$version.nupkg"
