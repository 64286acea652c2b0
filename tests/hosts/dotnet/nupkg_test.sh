#!/usr/bin/env bash
# nupkg_test.sh NUPKG VERSION VECTORS: the package installs from a local
# folder with Debian's nuget (no feed); its manifest and its parts are what
# NuGet and nuget.org expect; its assembly carries the project's VERSION;
# and a program built against it, with every file of lib/net45 (the dllmap
# included) and the linux-x64 library beside it, as a build for that
# runtime lays them out, gives the frozen answers under mono with that
# library and no other.
set -euo pipefail
nupkg=$1 version=$2 vectors=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/feed" "$work/run"
cp "$nupkg" "$work/feed/"
HOME=$work nuget install Zeltcrypt -Prerelease -Source "$work/feed" -OutputDirectory "$work/packages" -NonInteractive \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
installed=$(echo "$work"/packages/Zeltcrypt.*)
for file in lib/net45/Zeltcrypt.dll lib/net45/Zeltcrypt.xml lib/net45/Zeltcrypt.dll.config README.md \
            runtimes/linux-x64/native/libzeltcrypt.so runtimes/linux-arm64/native/libzeltcrypt.so \
            runtimes/win-x64/native/zeltcrypt.dll; do
    [ -f "$installed/$file" ] || { echo "the installed package lacks $file"; exit 1; }
done
# Each native library is built for the runtime it is filed under.
readelf -h "$installed/runtimes/linux-x64/native/libzeltcrypt.so" | grep -q 'Machine: *Advanced Micro Devices X86-64'
readelf -h "$installed/runtimes/linux-arm64/native/libzeltcrypt.so" | grep -q 'Machine: *AArch64'
# The parts of an Open Packaging Conventions zip, and the manifest's facts.
unzip -Z1 "$nupkg" >"$work/parts"
for part in Zeltcrypt.nuspec '[Content_Types].xml' _rels/.rels package/services/metadata/core-properties/0.psmdcp; do
    grep -qxF "$part" "$work/parts" || { echo "the package lacks the part $part"; exit 1; }
done
nuspec=$(unzip -p "$nupkg" Zeltcrypt.nuspec)
for fact in '<license type="expression">MIT</license>' '<projectUrl>https://' '<repository type="git" url="https://' \
            '<readme>README.md</readme>'; do
    grep -qF "$fact" <<<"$nuspec" || { echo "the manifest lacks $fact"; exit 1; }
done

cp "$installed"/lib/net45/* "$installed/runtimes/linux-x64/native/libzeltcrypt.so" "$work/run/"
mcs -nologo -warnaserror -r:"$work/run/Zeltcrypt.dll" -out:"$work/run/FrozenAnswers.exe" "$(dirname "$0")/FrozenAnswers.cs"
cat >"$work/Versions.cs" <<'CS'
using System;
using System.Reflection;
static class Versions
{
    static void Main()
    {
        Assembly assembly = typeof(Zeltcrypt.PasswordText).Assembly;
        Console.WriteLine(assembly.GetName().Version);
        Console.WriteLine(assembly.GetCustomAttribute<AssemblyFileVersionAttribute>().Version);
        Console.WriteLine(assembly.GetCustomAttribute<AssemblyInformationalVersionAttribute>().InformationalVersion);
    }
}
CS
mcs -nologo -warnaserror -r:"$work/run/Zeltcrypt.dll" -out:"$work/run/Versions.exe" "$work/Versions.cs"
cd "$work/run"
env -u LD_LIBRARY_PATH MONO_LOG_LEVEL=info MONO_LOG_MASK=dll mono FrozenAnswers.exe "$vectors" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log"; exit 1; }
grep -v '^Mono' "$work/run.log"
grep -q "DllImport loaded library '$work/run/libzeltcrypt.so'" "$work/run.log" ||
    { grep -i 'libzeltcrypt' "$work/run.log"; echo "mono loaded another library than the package's"; exit 1; }
numbers=${version%%[-+]*}
mapfile -t versions < <(mono Versions.exe)
[ "${versions[0]}" = "$numbers.0" ] && [ "${versions[1]%.*}" = "$numbers" ] && [ "${versions[2]}" = "$version" ] ||
    { echo "the assembly's versions are ${versions[*]}, not those of $version"; exit 1; }
echo "$(basename "$nupkg") installed from a local folder: the frozen answers under mono with its own library;" \
    "assembly ${versions[0]}, file ${versions[1]}, $version"
