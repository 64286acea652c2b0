# bash completion for zeltcrypt: the commands, each command's options, and
# file names where a command takes them. File names go through compopt -o
# filenames and one name a line, so that a name with spaces stays one word.
_zeltcrypt()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    _zeltcrypt_files() {
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    }
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "encrypt decrypt rekey check new-key key-id help --help --version" -- "$cur"))
        return
    fi
    case $prev in
        --key-file | --new-key-file | -o | --output | -r | --recursive)
            _zeltcrypt_files
            return ;;
        --format)
            COMPREPLY=($(compgen -W "ini properties env reg xml json yaml match" -- "$cur"))
            return ;;
        --report)
            COMPREPLY=($(compgen -W "text json" -- "$cur"))
            return ;;
        --field | --match | --key-id | --new-key-id | --include | --exclude)
            return ;;
    esac
    local options="--key-file --help" fields="--field --format --match --key-id -r --recursive --include --exclude"
    case ${COMP_WORDS[1]} in
        encrypt) options+=" -o --output --any-bytes --in-place --dry-run $fields" ;;
        decrypt) options+=" -o --output --any-bytes $fields" ;;
        rekey) options+=" --new-key-file -o --output --in-place --any-bytes --new-key-id --dry-run $fields" ;;
        check) options+=" --any-bytes --report $fields" ;;
        key-id) [[ $cur == -* ]] || return ;;  # it takes no files
        new-key) options="-o --output --force --help" ;;
        help)
            options="--help"
            [[ $cur == -* ]] || { COMPREPLY=($(compgen -W "encrypt decrypt rekey check new-key key-id" -- "$cur")); return; } ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _zeltcrypt_files
    fi
}
complete -F _zeltcrypt zeltcrypt
