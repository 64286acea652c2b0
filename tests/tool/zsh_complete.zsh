#!/usr/bin/zsh -f
# zsh_complete.zsh DIR LINE: the candidates, one a line, that zsh's own
# completion offers for LINE with the functions of DIR in its fpath, from an
# interactive zsh on a pseudo-terminal, as a user's Tab would ask for them.
# compadd is wrapped to print what is added; the markers are written so that
# the lines typed, which the terminal may echo, do not hold them.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "stty -echo; unset zle_bracketed_paste; PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi;
  local -a hits; builtin compadd -A hits "$@"; print -rl -- "${(@)hits/#/HIT$((1)):}"; builtin compadd "$@"; }'
zpty -w z 'Done() { print -r -- "DONE$((1))"; }; comppostfuncs=(Done)'
zpty -n -w z "$2"$'\t'
zpty -r -m z out '*DONE1*'
zpty -d z
print -r -- "$out" | tr -d '\r' | sed -n 's/^.*HIT1:\(.*\)$/\1/p' | sort -u
