#!/usr/bin/env bash
# exports_test.sh LIBRARY [OBJDUMP [sanitized]]: the built library exports
# exactly EncryptPassword and DecryptPassword, and needs nothing but the C
# library (no C++ runtime, no cipher library; a sanitized build its
# sanitizers' runtimes too); a DLL imports only Windows system DLLs and
# carries a version resource (what Properties, Details shows).
set -euo pipefail
library=$1 objdump=${2:-objdump} sanitized=${3:-}
expected=$'DecryptPassword\nEncryptPassword'
fail() { echo "$library: $*" >&2; exit 1; }

if [[ $library == *.dll ]]; then
    # The names of the export table, between its header and the next section.
    exports=$("$objdump" -p "$library" | awk '
        /^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
        table && NF == 0 {table = 0}
        table {print $NF}' | sort)
    "$objdump" -p "$library" | awk '/Resource Directory section/ {table = 1} table && /Entry: ID: 0x000010/ {found = 1}
        END {exit !found}' || fail "has no version resource (RT_VERSION)"
    imports=$("$objdump" -p "$library" | awk '/DLL Name:/ {print $3}' | sort -u)
    for dll in $imports; do
        case ${dll,,} in
            kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | api-ms-win-*) ;;
            *) fail "imports $dll, which is not a Windows system DLL" ;;
        esac
    done
else
    exports=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
    needed=$("$objdump" -p "$library" | awk '/NEEDED/ {print $2}')
    for so in $needed; do
        case $so in
            libc.so.* | ld-linux* | ld64.so.*) ;;
            libasan.so.* | libubsan.so.* | libtsan.so.* | libstdc++.so.* | libm.so.* | libgcc_s.so.*)
                # What the sanitizers' runtimes bring with them.
                [ -n "$sanitized" ] || fail "needs $so beyond the C library" ;;
            *) fail "needs $so beyond the C library" ;;
        esac
    done
fi
[ "$exports" = "$expected" ] || fail "exports '$(echo $exports)' instead of exactly the two functions"
echo "$library exports exactly the two functions"
