#!/usr/bin/env bash
# hardening_test.sh FILE...: each ELF file (the library, the tool, or an
# object of theirs) carries the hardening that every Linux build of
# zeltcrypt gives it, as the packages' users and lintian look for it:
# - the control-flow property of its machine in its notes (readelf -n):
#   IBT and SHSTK on x86-64 (-fcf-protection=full), BTI and PAC on aarch64
#   (-mbranch-protection=standard); s390x has no such property. The linker
#   gives a program or library the property only if every object in it
#   has it, the C library's startup files too; where the C library of the
#   file's machine has none itself (Debian 12's glibc is built without
#   CET), no process there can use it and no file linked there can carry
#   it: the test says so and checks the property on the objects alone;
# - what hardening-check finds: the stack protector, fortified C library
#   calls, read-only relocations and immediate binding, PIE for programs.
#   Stack clash protection shows only in frames larger than a page, which
#   these files may not have; hardening-check says "unknown" then and does
#   not fail, and neither does this test. Objects get the first check only.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: hardening_test.sh FILE..." >&2; exit 2; }
command -v hardening-check >/dev/null || { echo "hardening-check (devscripts) is missing" >&2; exit 1; }
# CMake hands a list of objects over as one argument, its items split by ";".
files=()
for argument; do
    IFS=';' read -ra items <<<"$argument"
    files+=("${items[@]}")
done
status=0
# The C library of a machine, as its programs are linked against it.
LibcOf() {
    case $1 in
        *X86-64*) echo /lib/x86_64-linux-gnu/libc.so.6 ;;
        *AArch64*) for libc in /usr/aarch64-linux-gnu/lib/libc.so.6 /lib/aarch64-linux-gnu/libc.so.6; do
                       [ ! -e "$libc" ] || { echo "$libc"; break; }
                   done ;;
    esac
}
for file in "${files[@]}"; do
    machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
    type=$(readelf -h "$file" | sed -n 's/^ *Type: *//p')
    notes=$(readelf -n "$file")
    case $machine in
        *X86-64*) property="x86 feature: IBT, SHSTK" ;;
        *AArch64*) property="AArch64 feature: BTI, PAC" ;;
        *) property= ;;
    esac
    if [ -n "$property" ] && ! grep -q "Properties: $property" <<<"$notes"; then
        libc=$(LibcOf "$machine")
        if [[ $type != REL* ]] && [ -n "$libc" ] && ! readelf -n "$libc" | grep -q "Properties: $property"; then
            echo "$file: no \"$property\", which $libc has not either: not to be had here"
        else
            echo "$file ($machine): no \"$property\" property in its notes:" >&2
            echo "$notes" >&2
            status=1
        fi
    elif [ -n "$property" ]; then
        echo "$file: $property"
    fi
    [[ $type != REL* ]] || continue
    # hardening-check finds x86's control-flow property itself and knows no
    # other machine's, which is checked above.
    options=()
    [ "$property" = "x86 feature: IBT, SHSTK" ] && grep -q "Properties: $property" <<<"$notes" ||
        options+=(--nocfprotection)
    if ! report=$(hardening-check "${options[@]}" "$file" 2>&1); then
        echo "$report" >&2
        status=1
    else
        echo "$report"
    fi
done
exit $status
