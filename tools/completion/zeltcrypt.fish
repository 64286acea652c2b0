# fish completion for zeltcrypt: the commands, each command's options, and
# file names where a command takes them (fish offers those by itself).
set -l commands encrypt decrypt rekey check new-key key-id help
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a encrypt -d 'encrypt one password per line into texts'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'decrypt one text per line into passwords'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a rekey -d 're-encrypt texts under a new key text'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a check -d 'report whether each text is sound'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a new-key -d 'make a fresh key text'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a key-id -d 'print the fingerprint of the key a key text makes'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -a help -d 'show the help, or a command\'s'
complete -c zeltcrypt -f -n "not __fish_seen_subcommand_from $commands" -l version -d 'show the version'
complete -c zeltcrypt -s h -l help -d 'show the help'

complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey check key-id' -l key-file -r -F -d 'its first line is the key text'
complete -c zeltcrypt -n '__fish_seen_subcommand_from rekey' -l new-key-file -r -F -d 'its first line is the new key text'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey new-key' -s o -l output -r -F -d 'write there'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt rekey' -l in-place -d 'rewrite each FILE in place'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt decrypt rekey check' -l any-bytes -d 'take passwords that are not UTF-8 text'
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from new-key' -l force -d 'replace the FILE of -o if it exists'
# The values inside configuration files.
set -l onfields '__fish_seen_subcommand_from encrypt decrypt rekey check'
complete -c zeltcrypt -x -n $onfields -l field -d 'the value at PATH in each FILE (repeatable)'
complete -c zeltcrypt -x -n $onfields -l format -a 'ini properties env reg xml json yaml match' -d 'the files\' format'
complete -c zeltcrypt -x -n $onfields -l match -d 'the first group of each match, in any text'
complete -c zeltcrypt -x -n $onfields -l key-id -d 'refuse a key text whose key id is not ID'
complete -c zeltcrypt -x -n '__fish_seen_subcommand_from rekey' -l new-key-id -d 'refuse a new key text whose key id is not ID'
complete -c zeltcrypt -x -n $onfields -s r -l recursive -a '(__fish_complete_directories)' -d 'every file of FOLDER\'s tree'
complete -c zeltcrypt -x -n $onfields -l include -d 'of a tree, only the files whose names match GLOB'
complete -c zeltcrypt -x -n $onfields -l exclude -d 'of a tree, not the files whose names match GLOB'
complete -c zeltcrypt -n '__fish_seen_subcommand_from encrypt rekey' -l dry-run -d 'show what would change as a diff; write nothing'
complete -c zeltcrypt -x -n '__fish_seen_subcommand_from check' -l report -a 'text json' -d 'text (the default) or json'
# new-key, key-id and help take no files; help takes a command.
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from new-key key-id'
complete -c zeltcrypt -f -n '__fish_seen_subcommand_from help' -a 'encrypt decrypt rekey check new-key key-id'
