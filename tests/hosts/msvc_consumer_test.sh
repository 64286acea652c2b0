#!/usr/bin/env bash
# msvc_consumer_test.sh CLANG LLD_LINK KERNEL32 IMPORT_LIB DLL WINE_RUN PREFIX SOURCE_DIR:
# a program compiled and linked the way MSVC would (clang for the MSVC
# target, lld-link, zeltcrypt.lib, no C runtime) runs against the DLL under
# wine and gets the library's answers.
set -euo pipefail
clang=$1 lld=$2 kernel32=$3 lib=$4 dll=$5 run=$6 prefix=$7 source=$8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$clang" --target=x86_64-pc-windows-msvc -O2 -ffreestanding -fno-stack-protector -fno-builtin \
    -I"$source" -c "$source/tests/hosts/consumer/msvc_consumer.c" -o "$work/consumer.obj"
"$lld" /nologo /entry:Start /subsystem:console /nodefaultlib "$work/consumer.obj" "$lib" "$kernel32" \
    /out:"$work/consumer.exe"
cp "$dll" "$work/"
"$run" "$prefix" "$work/consumer.exe"
echo "a program linked against zeltcrypt.lib as MSVC links ran under wine"
