# bash completion for kvtctl.
# The commands, the options and what each takes are read from kvtctl's own help (kvtctl --help,
# kvtctl COMMAND --help), so the completion follows the program it completes. Option values by
# their placeholder: PORT the ports of `kvtctl ports`, sim and the ports of the sites file,
# SITE the names of the sites file, FILE a file (FILE.cfg: a .cfg file), ZONE 1-16, on|off
# each word. The sites file is the one given with --sites on the line, else /etc/kvt/sites.

# The general help's commands and option lines ("--port PORT").
_kvtctl_commands() {
    "$1" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'
}
_kvtctl_global_options() {
    "$1" --help 2>/dev/null |
        awk '/^Options:/ { on = 1; next } /^$/ { on = 0 } on && $1 ~ /^--/ {
               print $1 ($2 ~ /^[A-Z]/ ? " " $2 : "") }'
}
# The command's usage with brackets and bars as blanks: "trend ZONE FILE.txt --chart ...".
_kvtctl_usage() {
    "$1" "$2" --help 2>/dev/null |
        awk 'NR == 1 && /^Usage:/ { on = 1 } on && NR > 1 && !/^ / { exit } on { print }' |
        sed -e 's/^Usage: [^ ]* \[OPTIONS\] //' -e 's/[][]/ /g' | tr '\n' ' '
}

# The sites file's lines: "NAME PORT [NODE]", "#" comments.
_kvtctl_sites_column() {
    local file=/etc/kvt/sites i
    for ((i = 1; i < ${#words[@]} - 1; i++)); do
        [[ ${words[i]} == --sites ]] && file=${words[i + 1]}
        [[ ${words[i]} == --sites=* ]] && file=${words[i]#--sites=}
    done
    [[ -r $file ]] || return
    awk -v column="$1" 'NF && $1 !~ /^#/ { print $column }' "$file"
}

# Completes cur as the placeholder says.
_kvtctl_value() {
    local placeholder=$1 kvtctl=$2
    case $placeholder in
    PORT)
        local ports
        ports=$("$kvtctl" --json ports 2>/dev/null | sed -n 's/^ *"path": "\(.*\)",$/\1/p')
        ports+=$'\n'sim$'\n'$(_kvtctl_sites_column 2)
        __ltrim_colon_completions "$cur"
        COMPREPLY=($(compgen -W "$ports" -- "$cur"))
        __ltrim_colon_completions "$cur"
        ;;
    SITE) COMPREPLY=($(compgen -W "$(_kvtctl_sites_column 1)" -- "$cur")) ;;
    ZONE) COMPREPLY=($(compgen -W "$(seq 1 16)" -- "$cur")) ;;
    *'|'*) COMPREPLY=($(compgen -W "${placeholder//|/ }" -- "$cur")) ;;
    *FILE.* | [A-Z].[a-z]*) _filedir "${placeholder##*.}" ;;
    *FILE*) _filedir ;;
    esac
}

_kvtctl() {
    local cur prev words cword split
    _init_completion -s -n : || return
    local kvtctl=${words[0]}
    local commands options line
    commands=$(_kvtctl_commands "$kvtctl")
    declare -A takes=()   # option -> its placeholder
    while read -r line; do
        [[ $line == *' '* ]] && takes[${line%% *}]=${line#* }
        options+=" ${line%% *}"
    done < <(_kvtctl_global_options "$kvtctl")

    # The command and its operands so far, past the options and their values.
    local command="" operands=() i word ended=""
    local usage="" word_list=() w
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == --* ]]; then
            [[ $word != *=* && -n ${takes[$word]-} ]] && ((i++))
        elif [[ -z $command ]] && grep -qx -- "$word" <<<"$commands"; then
            command=$word
            usage=$(_kvtctl_usage "$kvtctl" "$command")
            read -ra word_list <<<"$usage"
            for ((w = 1; w < ${#word_list[@]}; w++)); do
                if [[ ${word_list[w]} == --* ]]; then
                    options+=" ${word_list[w]}"
                    [[ ${word_list[w + 1]-} != -* && ${word_list[w + 1]-} =~ [A-Z] ]] &&
                        takes[${word_list[w]}]=${word_list[w + 1]-}
                fi
            done
        else
            operands+=("$word")
        fi
    done

    if [[ -z $ended && -n ${takes[$prev]-} ]]; then
        _kvtctl_value "${takes[$prev]-}" "$kvtctl"
        return
    fi
    $split && return
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    # The operand wanted next: the usage's words after the command that are no option and no
    # option's value.
    local wanted=() skip=""
    for ((w = 1; w < ${#word_list[@]}; w++)); do
        if [[ ${word_list[w]} == --* ]]; then
            [[ -n ${takes[${word_list[w]}]-} ]] && skip=1
        elif [[ -n $skip ]]; then
            skip=""
        else
            wanted+=("${word_list[w]}")
        fi
    done
    ((${#operands[@]} < ${#wanted[@]})) && _kvtctl_value "${wanted[${#operands[@]}]}" "$kvtctl"
}
complete -F _kvtctl kvtctl
