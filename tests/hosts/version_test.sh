#!/usr/bin/env bash
# version_test.sh SOURCE: the version is written once. debian/changelog's
# first entry and CHANGELOG.md agree with the header (1.3.0-dev: an
# UNRELEASED 1.3.0~dev entry and an Unreleased section; 1.3.0: a 1.3.0
# entry and a dated section), and scripts/release, run on a copy, cuts the
# release and starts the next version so that the build sees each.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

Agree() {
    local tree=$1 header top
    header=$(sed -n 's/^#define ZELTCRYPT_VERSION_STRING "\(.*\)"$/\1/p' "$tree/zeltcrypt/zeltcrypt.h")
    top=$(head -n1 "$tree/debian/changelog")
    case $header in
        *-dev) [ "$top" = "zeltcrypt (${header/-/\~}) UNRELEASED; urgency=medium" ] &&
               grep -qx '## Unreleased' "$tree/CHANGELOG.md" ;;
        *) [ "$top" = "zeltcrypt ($header) unstable; urgency=medium" ] &&
           grep -qE "^## $header \\([0-9]{4}-[0-9]{2}-[0-9]{2}\\)$" "$tree/CHANGELOG.md" &&
           ! grep -qx '## Unreleased' "$tree/CHANGELOG.md" ;;
    esac || { echo "$tree: the header says $header, debian/changelog '$top'"; exit 1; }
}
Agree "$source"

mkdir -p "$work/tree/zeltcrypt" "$work/tree/debian" "$work/tree/scripts"
cp -r "$source/cmake" "$work/tree/"
cp "$source/zeltcrypt/zeltcrypt.h" "$work/tree/zeltcrypt/"
cp "$source/CHANGELOG.md" "$work/tree/"
cp "$source/debian/changelog" "$work/tree/debian/"
cp "$source/scripts/release" "$work/tree/scripts/"
RELEASE_DATE=2031-01-02 bash "$work/tree/scripts/release" 9.8.7 >/dev/null
Agree "$work/tree"
[ "$(cmake -DFORM=full -P "$work/tree/cmake/PrintVersion.cmake")" = 9.8.7 ]
[ "$(cmake -DFORM=debian -P "$work/tree/cmake/PrintVersion.cmake")" = 9.8.7 ]
grep -qx ' -- .*  Thu, 02 Jan 2031 12:00:00 +0000' "$work/tree/debian/changelog"
bash "$work/tree/scripts/release" 9.9.0-dev >/dev/null
Agree "$work/tree"
# The copy is no checkout, and has no .commit: the bare pre-release forms.
[ "$(cmake -DFORM=python -P "$work/tree/cmake/PrintVersion.cmake")" = 9.9.0.dev0 ]
[ "$(cmake -DFORM=debian -P "$work/tree/cmake/PrintVersion.cmake")" = 9.9.0~dev ]
echo 4311 abcdef0 >"$work/tree/.commit"
[ "$(cmake -DFORM=full -P "$work/tree/cmake/PrintVersion.cmake")" = 9.9.0-dev.4311+gabcdef0 ]
[ "$(cmake -DFORM=nuget -P "$work/tree/cmake/PrintVersion.cmake")" = 9.9.0-dev4311 ]
echo "one version: the header, debian/changelog and CHANGELOG.md agree, and scripts/release keeps them so"
