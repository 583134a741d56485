#compdef kvtctl
# zsh completion for kvtctl, as the bash one does it: the commands, the options and what each
# takes are read from kvtctl's own help; option values by their placeholder (PORT: the ports of
# `kvtctl ports`, sim and the sites file's; SITE: the sites file's names; FILE: files; ZONE:
# 1-16; on|off). The sites file is the one given with --sites, else /etc/kvt/sites.

_kvtctl_value() {
  local placeholder=$1 kvtctl=$2 file=/etc/kvt/sites i expl
  for ((i = 2; i < CURRENT; i++)); do
    [[ $words[i] == --sites ]] && file=$words[i+1]
    [[ $words[i] == --sites=* ]] && file=${words[i]#--sites=}
  done
  local -a sites
  [[ -r $file ]] && sites=(${(f)"$(awk 'NF && $1 !~ /^#/ { print $1 " " $2 }' $file)"})
  case $placeholder in
  PORT)
    local -a ports
    ports=(${(f)"$($kvtctl --json ports 2>/dev/null | sed -n 's/^ *"path": "\(.*\)",$/\1/p')"}
           sim ${sites#* })
    _wanted ports expl port compadd -a ports
    ;;
  SITE) local -a names; names=(${sites%% *}); _wanted sites expl site compadd -a names ;;
  ZONE) _values zone {1..16} ;;
  *'|'*) _values ${placeholder%%\|*} ${(s:|:)placeholder} ;;
  *FILE.* | [A-Z].[a-z]*) _files -g "*.${placeholder##*.}(-.)" ;;
  *FILE*) _files ;;
  *) _message $placeholder ;;
  esac
}

_kvtctl() {
  local kvtctl=$words[1] line command="" ended="" i w
  local -a commands options operands usage wanted
  local -A takes
  commands=(${(f)"$($kvtctl --help 2>/dev/null |
    awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')"})
  for line in ${(f)"$($kvtctl --help 2>/dev/null |
      awk '/^Options:/ { on = 1; next } /^$/ { on = 0 }
           on && $1 ~ /^--/ { print $1 ($2 ~ /^[A-Z]/ ? " " $2 : "") }')"}; do
    options+=(${line%% *})
    [[ $line == *' '* ]] && takes[${line%% *}]=${line#* }
  done

  for ((i = 2; i < CURRENT; i++)); do
    w=$words[i]
    if [[ -z $ended && $w == -- ]]; then
      ended=1
    elif [[ -z $ended && $w == --* ]]; then
      [[ $w != *=* && -n ${takes[$w]} ]] && ((i++))
    elif [[ -z $command && ${commands[(Ie)$w]} -gt 0 ]]; then
      command=$w
      usage=(${=${"$($kvtctl $command --help 2>/dev/null |
        awk 'NR == 1 && /^Usage:/ { on = 1 } on && NR > 1 && !/^ / { exit } on { print }' |
        sed -e 's/^Usage: [^ ]* \[OPTIONS\] //' -e 's/[][]/ /g')"}})
      local j
      for ((j = 2; j <= $#usage; j++)); do
        if [[ $usage[j] == --* ]]; then
          options+=($usage[j])
          [[ $usage[j+1] != -* && $usage[j+1] == *[A-Z]* ]] && takes[$usage[j]]=$usage[j+1]
        fi
      done
    else
      operands+=($w)
    fi
  done

  local prev=$words[CURRENT-1] cur=$words[CURRENT]
  if [[ -z $ended && $cur == --*=* && -n ${takes[${cur%%=*}]} ]]; then
    compset -P '*='
    _kvtctl_value ${takes[${cur%%=*}]} $kvtctl
    return
  fi
  if [[ -z $ended && -n ${takes[$prev]} ]]; then
    _kvtctl_value ${takes[$prev]} $kvtctl
    return
  fi
  if [[ -z $ended && $cur == -* ]]; then
    compadd -- $options
    return
  fi
  if [[ -z $command ]]; then
    compadd -- $commands
    return
  fi
  local skip=""
  for ((j = 2; j <= $#usage; j++)); do
    if [[ $usage[j] == --* ]]; then
      [[ -n ${takes[$usage[j]]} ]] && skip=1
    elif [[ -n $skip ]]; then
      skip=""
    else
      wanted+=($usage[j])
    fi
  done
  (( $#operands < $#wanted )) && _kvtctl_value $wanted[$#operands+1] $kvtctl
}

_kvtctl "$@"
