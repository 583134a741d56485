#!/bin/bash
# kvtctl's bash completion, asked as bash asks it: for each partial command line of the table,
# the words bash would hand the completion (split at COMP_WORDBREAKS) and what it offers.
#   tests/install/completion_test.sh SOURCE_DIR BINARY_DIR
src=$1
bin=$2
completions=/usr/share/bash-completion/bash_completion
[ -r "$completions" ] || { echo "bash-completion is not installed ($completions)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch site.cfg other.cfg notes.txt pic.svg README
cat >sites <<'SITES'
# the sites of a test fleet
north-store   tcp:10.0.1.20:4001
dairy-3       tcp:10.0.2.31:4001   2

freezer-hall  /dev/ttyUSB7
SITES
export PATH="$bin:$PATH"

# shellcheck disable=SC1090
. "$completions"
. "$src/ctl/completion/kvtctl.bash"

# The words bash makes of a line: blanks separate, and each run of break characters is a word.
split_line() {
  local line=$1 word="" c i breaks=$COMP_WORDBREAKS
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == [[:blank:]] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $breaks == *"$c"* ]]; then
      if [[ -n $word && $breaks != *"${word: -1}"* ]]; then
        COMP_WORDS+=("$word")
        word=""
      fi
      word+=$c
    else
      if [[ -n $word && $breaks == *"${word: -1}"* ]]; then
        COMP_WORDS+=("$word")
        word=""
      fi
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

complete_line() {
  split_line "$1"
  COMPREPLY=()
  _kvtctl kvtctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

ports=$(kvtctl ports | awk 'NR > 1 { print $1 }' | paste -sd ' ')
sorted() { printf '%s\n' "$@" | sort | paste -sd ' '; }

status=0
expect() {
  local line=$1 want got
  want=$(sorted $2)
  got=$(complete_line "$line")
  if [[ $got != "$want" ]]; then
    echo "completion of '$line': got '$got', want '$want'"
    status=1
  fi
}

# the partial line | what it completes to
expect 'kvtctl tr' 'trend'
expect 'kvtctl ho' 'hold'
expect 'kvtctl --node 3 sta' 'status'
expect 'kvtctl --po' '--port'
expect 'kvtctl --j' '--json'
expect 'kvtctl status --at' '--attempts'
expect 'kvtctl trend --c' '--chart'
expect 'kvtctl get --f' '--force'
expect 'kvtctl send --v' '--verify --version'
expect 'kvtctl diff a.cfg --a' '--all --attempts'
expect 'kvtctl hold --f' ''
expect 'kvtctl trend ' "$(seq 1 16)"
expect 'kvtctl trend 1' '1 10 11 12 13 14 15 16'
expect 'kvtctl hold 1' '1 10 11 12 13 14 15 16'
expect 'kvtctl ack 3 ' ''
expect 'kvtctl service ' 'on off'
expect 'kvtctl --json service o' 'on off'
expect 'kvtctl get ' 'other.cfg site.cfg sub'
expect 'kvtctl send --yes s' 'site.cfg sub'
expect 'kvtctl diff site.cfg ' 'other.cfg site.cfg sub'
expect 'kvtctl trend 3 ' 'notes.txt sub'
expect 'kvtctl trend 3 --svg ' 'pic.svg sub'
expect 'kvtctl --trace ' 'README notes.txt other.cfg pic.svg site.cfg sites sub'
expect 'kvtctl --trace=n' 'notes.txt'
expect 'kvtctl scan --nodes ' ''
expect 'kvtctl --port ' "$ports sim"
expect 'kvtctl --port=s' 'sim'
expect 'kvtctl --sites sites --port ' "$ports sim tcp:10.0.1.20:4001 tcp:10.0.2.31:4001 /dev/ttyUSB7"
expect 'kvtctl --sites sites --port tcp:10.0.2' '10.0.2.31:4001'
expect 'kvtctl --sites sites --port /dev/ttyU' '/dev/ttyUSB7'

# Site names, for an option whose value is a SITE.
cur=d words=(kvtctl --sites sites --site d) cword=4 COMPREPLY=()
_kvtctl_value SITE kvtctl
[[ ${COMPREPLY[*]} == dairy-3 ]] || { echo "SITE d: got '${COMPREPLY[*]}', want 'dairy-3'"; status=1; }
exit $status
