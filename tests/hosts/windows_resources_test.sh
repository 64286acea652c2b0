#!/usr/bin/env bash
# windows_resources_test.sh OBJDUMP VERSION FILE...: each Windows file carries
# a version resource with the build's version (the header's, and its commit
# past a release) and the product's name and
# licence, as Properties, Details shows them, and the image version in its
# PE header; an exe carries its manifest
# (asInvoker, UTF-8 as its code page).
set -euo pipefail
objdump=$1 version=$2
shift 2
for file in "$@"; do
    fail() { echo "$file: $*" >&2; exit 1; }
    table=$("$objdump" -p "$file" | sed -n '/Resource Directory section/,$p')
    grep -q 'Entry: ID: 0x000010' <<<"$table" || fail "has no version resource (RT_VERSION)"
    words=$(strings -el "$file")
    for field in FileVersion ProductVersion; do
        grep -A1 -x "$field" <<<"$words" | tail -n1 | grep -qx "$version" || fail "$field is not $version"
    done
    grep -A1 -x ProductName <<<"$words" | grep -qx zeltcrypt || fail "ProductName is not zeltcrypt"
    # The PE header's image version too, which tools read without the resource.
    image=$("$objdump" -p "$file" | awk '/^MajorImageVersion/ {major = $2} /^MinorImageVersion/ {minor = $2}
                                         END {print major + 0 "." minor + 0}')
    numbers=${version%%[-+]*}
    [ "$image" = "${numbers%.*}" ] || fail "its image version is $image, not ${numbers%.*}"
    grep -A1 -x LegalCopyright <<<"$words" | grep -q 'MIT' || fail "LegalCopyright names no licence"
    if [[ $file == *.exe ]]; then
        grep -q 'Entry: ID: 0x000018' <<<"$table" || fail "has no manifest (RT_MANIFEST)"
        manifest=$(strings "$file")
        grep -q 'level="asInvoker"' <<<"$manifest" || fail "its manifest does not ask for asInvoker"
        grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' <<<"$manifest" || fail "its manifest sets no UTF-8 code page"
    fi
done
echo "$# Windows files carry their version $version"
