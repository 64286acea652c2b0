# fish completion for zeltcrypt: the commands, each command's options, and
# file names where a command takes them (fish offers those by itself).
set -l commands encrypt decrypt rekey check new-key help
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'encrypt one password per line into texts'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'decrypt one text per line into passwords'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a rekey -d 're-encrypt texts under a new key text'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a check -d 'report whether each text is sound'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a new-key -d 'make a fresh key text'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a help -d 'show the help, or a command\'s'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -l version -d 'show the version'
complete -c zeltcrypt -s h -l help -d 'show the help'

complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey check' -l key-file -r -F -d 'its first line is the key text'
complete -c zeltcrypt -n '__fish_seen_subcommand_from rekey' -l new-key-file -r -F -d 'its first line is the new key text'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey new-key' -s o -l output -r -F -d 'write there'
complete -c zeltcrypt -n '__fish_seen_subcommand_from rekey' -l in-place -d 'rewrite each FILE in place'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey check' -l any-bytes -d 'take passwords that are not UTF-8 text'
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from new-key' -l force -d 'replace the FILE of -o if it exists'
# new-key and help take no files; help takes a command.
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from new-key'
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from help' -a 'encrypt decrypt rekey check new-key'
