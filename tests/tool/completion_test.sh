#!/usr/bin/env bash
# completion_test.sh TOOL DIR BUILD: the completions of DIR offer the tool's
# own commands, and each command's own long options, as its help lists
# them, and file names whole, spaces and all. bash always, zsh and fish
# where they are installed (each as its user's Tab asks); PowerShell, which
# no Debian package provides, only by its tables. BUILD's install puts them
# where zsh and fish look.
set -euo pipefail
tool=$1 dir=$2 build=$3 here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my passwords.txt" "my texts.txt" other

# What the tool says: its commands, and the long options of each (of the
# tool itself for "").
Commands() { "$tool" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z-]*\) .*/\1/p' | sort; }
LongOptions() {
    if [ -n "$1" ]; then "$tool" help "$1"; else "$tool" --help; fi |
        sed -n '/^Options:/,/^$/p' | awk '/^  -/ { print $1 }' | tr ',' '\n' | grep '^--' | sort
}
commands=$(Commands)
[ -n "$commands" ] && [ -n "$(LongOptions encrypt)" ] || { echo "no commands or options in the tool's help"; exit 1; }

# CompleteIn SHELL LINE: the candidates that SHELL offers for LINE, sorted.
source "$dir/zeltcrypt.bash"
CompleteIn() {
    case $1 in
        bash)
            read -ra COMP_WORDS <<<"$2"
            [[ $2 == *' ' ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMPREPLY=()
            _zeltcrypt || true  # compopt fails outside a completion; COMPREPLY is what counts
            [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort ;;
        zsh) timeout 30 zsh -f "$here/zsh_complete.zsh" "$dir" "$2" | sed 's/\\//g' ;;
        fish) LINE=$2 fish -N -c "source '$dir/zeltcrypt.fish'; complete -C \"\$LINE\"" | cut -f1 | sort ;;
    esac
}
Expect() {
    local shell=$1 line=$2 expected=$3 got
    got=$(CompleteIn "$shell" "$line")
    [ "$got" = "$expected" ] || {
        printf '%s, "%s": expected\n%s\ngot\n%s\n' "$shell" "$line" "$expected" "$got"
        exit 1
    }
}
shells=(bash)
for shell in zsh fish; do
    if command -v "$shell" >/dev/null; then shells+=("$shell"); else echo "no $shell here: its completion is not run"; fi
done
for shell in "${shells[@]}"; do
    # bash offers the tool's own options there too
    Expect "$shell" "zeltcrypt " "$( { echo "$commands"; [ "$shell" != bash ] || LongOptions ""; } | sort)"
    Expect "$shell" "zeltcrypt --" "$(LongOptions "")"
    for command in $commands; do
        Expect "$shell" "zeltcrypt $command --" "$(LongOptions "$command")"
    done
    Expect "$shell" "zeltcrypt new" new-key
    Expect "$shell" "zeltcrypt help " "$(grep -vx help <<<"$commands")"
    Expect "$shell" "zeltcrypt encrypt my" $'my passwords.txt\nmy texts.txt'
    if [ "$shell" = bash ]; then
        # bash splits the line itself; the word with its space is one.
        COMP_WORDS=(zeltcrypt decrypt --key-file "my p") COMP_CWORD=3 COMPREPLY=()
        _zeltcrypt || true
        [ "${COMPREPLY[*]}" = "my passwords.txt" ] || { echo "bash, a word with a space: ${COMPREPLY[*]}"; exit 1; }
    else
        Expect "$shell" 'zeltcrypt decrypt --key-file my\ p' "my passwords.txt"
    fi
    echo "$shell: the tool's commands, each command's options, and file names with spaces as one word each"
done

# Installed under /usr and /usr/local, each lands in a folder that the
# shell searches (bash's is bash-completion's own, which is not here).
for prefix in /usr /usr/local; do
    DESTDIR=$work/root cmake --install "$build" --component tool --prefix "$prefix" >/dev/null
    if command -v zsh >/dev/null; then
        zsh -fc 'print -l $fpath' | grep -qx "$(dirname "$(cd "$work/root" && find . -name _zeltcrypt | cut -c2-)")" ||
            { echo "under $prefix, zsh does not look where _zeltcrypt lands"; exit 1; }
    fi
    if command -v fish >/dev/null && [ $prefix = /usr ]; then
        fish -c 'printf "%s\n" $__fish_vendor_completionsdirs' |
            grep -qx "$(dirname "$(cd "$work/root" && find . -name zeltcrypt.fish | cut -c2-)")" ||
            { echo "under $prefix, fish does not look where zeltcrypt.fish lands"; exit 1; }
    fi
    rm -rf "$work/root"
done
echo "installed under /usr and /usr/local, the completions land where zsh and fish look"

# PowerShell: the tables of its completer are the tool's commands and options.
ps1=$dir/zeltcrypt.ps1
Table() { sed -n "/^    \$$1 = /,/^    }/p" "$ps1"; }
[ "$(Table commands | sed -n "s/^ *'\([a-z-]*\)' *= .*/\1/p" | sort)" = "$commands" ] ||
    { echo "zeltcrypt.ps1 does not list the tool's commands"; exit 1; }
for command in "" $commands; do
    got=$(Table options | sed -n "s/^ *'$command' *= //p" | grep -o -- "'--[a-z-]*'" | tr -d "'" | sort)
    [ "$got" = "$(LongOptions "$command")" ] ||
        { printf 'zeltcrypt.ps1, the options of "%s":\n%s\n' "$command" "$got"; exit 1; }
done
echo "PowerShell (not run: no PowerShell here): its tables are the tool's commands and options"
