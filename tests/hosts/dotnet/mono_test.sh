#!/usr/bin/env bash
# mono_test.sh MCS MONO SOURCE LIBRARY VECTORS: the C# class and sample,
# built with mcs (-warnaserror, so an undocumented public member fails) and
# run with mono against the built library, found through the dllmap by the
# name that the NuGet package ships.
set -euo pipefail
mcs=$1 mono=$2 source=$3 library=$4 vectors=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
cp "$library" "$work/lib/libzeltcrypt.so"  # the NuGet package's file, and no other
"$mcs" -nologo -warnaserror -target:library -doc:"$work/Zeltcrypt.xml" -out:"$work/Zeltcrypt.dll" \
    "$source/PasswordText.cs"
# Every public member is documented: mcs warns of one that is not (CS1591).
grep -q '<member name="M:Zeltcrypt.PasswordText.Decrypt(System.String,System.String)">' "$work/Zeltcrypt.xml"
cp "$source/Zeltcrypt.dll.config" "$work/"
"$mcs" -nologo -warnaserror -r:"$work/Zeltcrypt.dll" -out:"$work/Sample.exe" "$source/Sample.cs"
"$mcs" -nologo -warnaserror -r:"$work/Zeltcrypt.dll" -out:"$work/FrozenAnswers.exe" "$(dirname "$0")/FrozenAnswers.cs"
export LD_LIBRARY_PATH=$work/lib
"$mono" "$work/FrozenAnswers.exe" "$vectors"
out=$(ZELTCRYPT_KEY="sample key text!" "$mono" "$work/Sample.exe" hunter2)
[ "$(sed -n 2p <<<"$out")" = hunter2 ] || { echo "the sample gave: $out"; exit 1; }
echo "the sample round-trips: $(sed -n 1p <<<"$out")"
