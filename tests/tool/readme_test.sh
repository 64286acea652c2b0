#!/usr/bin/env bash
# readme_test.sh README TOOL: the README's tool block runs as it stands, from
# a clone whose build/test/tools holds TOOL, and every command succeeds.
set -euo pipefail
readme=$1 tool=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/build/test/tools"
ln -s "$tool" "$root/build/test/tools/zeltcrypt"
awk '/^## The `zeltcrypt` tool/ { section = 1 } section && /^```sh$/ { block = 1; next }
     block && /^```$/ { exit } block { print }' "$readme" >"$root/block.sh"
[ -s "$root/block.sh" ] || { echo "no tool block in $readme"; exit 1; }
cd "$root"
bash -euo pipefail -x "$root/block.sh"
