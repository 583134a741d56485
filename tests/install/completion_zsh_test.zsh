#!/bin/zsh -f
# kvtctl's zsh completion, asked in an interactive zsh on a pseudo-terminal: for each partial
# line of the table, TAB, and the matches the completion handed to compadd.
#   tests/install/completion_zsh_test.zsh SOURCE_DIR BINARY_DIR
src=$1
bin=$2
zmodload zsh/zpty || { print "zsh has no zpty module"; exit 1 }
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-zsh-completion.XXXXXX")
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT
mkdir $work/fpath $work/files $work/files/sub
cp $src/ctl/completion/kvtctl.zsh $work/fpath/_kvtctl
touch $work/files/{site.cfg,other.cfg,notes.txt,pic.svg}
print -l '# a fleet' 'north-store tcp:10.0.1.20:4001' 'dairy-3 /dev/ttyUSB7 2' >$work/files/sites

# The shell's home is the scratch directory, and compinit writes no dump file (-D): a dump is
# written by renaming a file over its name.
HOME=$work ZDOTDIR=$work zpty shell zsh -f -i
zpty -w shell "PROMPT=''; RPROMPT=''; fpath=($work/fpath \$fpath); PATH=$bin:\$PATH; cd $work/files"
zpty -w shell 'autoload -Uz compinit; compinit -u -D'
zpty -w shell "compadd() { local -a hits; builtin compadd -O hits \"\$@\"; print -l -- \$hits >>$work/hits; builtin compadd \"\$@\" }"
# Ctrl+T completes the line, empties it and then prints the marker: the marker comes once the
# completion is over, and no key waits behind the TAB meanwhile (typeahead can cut a completion
# short).
zpty -w shell 'kvt-complete() { zle complete-word; BUFFER=""; print -n -- "<""done>" >/dev/tty }'
zpty -w shell 'zle -N kvt-complete; bindkey "^T" kvt-complete'
zpty -w shell 'print -- "<""ready>"'
zpty -r shell out '*<ready>*' || { print "the shell did not start"; exit 1 }

failed=0
ports=(${(f)"$($bin/kvtctl ports 2>/dev/null | awk 'NR > 1 { print $1 }')"})
expect() {
  local line=$1 want=${(j: :)${(o)${=2}}} got out
  : >$work/hits
  zpty -n -w shell "$line"$'\x14'
  zpty -r shell out '*<done>*' || { print "no answer to '$line'"; failed=1; return }
  got=${(j: :)${(ou)${(f)"$(<$work/hits)"}}}
  if [[ $got != $want ]]; then
    print -r -- "zsh completion of '$line': got '$got', want '$want'"
    failed=1
  fi
}

# the partial line | what it completes to
expect 'kvtctl tr' 'trend'
expect 'kvtctl --node 3 ho' 'hold'
expect 'kvtctl --po' '--port'
expect 'kvtctl trend --c' '--chart'
expect 'kvtctl trend 1' '1 10 11 12 13 14 15 16'
expect 'kvtctl service o' 'on off'
expect 'kvtctl get ' 'other.cfg site.cfg sub'
expect 'kvtctl trend 3 ' 'notes.txt sub'
expect 'kvtctl ack 3 ' ''
expect 'kvtctl trend 3 --svg ' 'pic.svg sub'
expect 'kvtctl --port ' "$ports sim"
expect 'kvtctl --port=s' 'sim'
expect 'kvtctl --sites sites --port ' "$ports sim tcp:10.0.1.20:4001 /dev/ttyUSB7"
exit $failed
