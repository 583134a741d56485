#!/bin/sh
# The includes between the program's folders: one line "FROM -> TO (N includes)" per pair, for
# src/, sim/ and ctl/ of the tree at DIR (default: this checkout). tui/ counts as its four folders and
# pc/host/ apart from pc/. Every arrow runs one way; the arrows allowed are those of
# scripts/folder-arrows.allowed (the README's layout draws them).
#
#   scripts/folder-arrows.sh                  this tree
#   scripts/folder-arrows.sh --check [DIR]    exit 1, naming each include, when an arrow of the
#                                             tree at DIR is not in the allowed list
#   git archive REV src sim ctl | tar -x -C /tmp/rev && scripts/folder-arrows.sh /tmp/rev
set -eu
allowed=$(cd "$(dirname "$0")" && pwd)/folder-arrows.allowed
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
cd "${1:-$(dirname "$0")/..}"
# One line per include between two folders: "FROM -> TO FILE HEADER".
includes() {
  find src sim ctl \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort |
    xargs -r grep -H -o '^#include "[^"]*"' |
    awk -F'"' '
      function folder(path, parts, n) {
        n = split(path, parts, "/")
        if (n < 2) return ""
        if (parts[1] == "tui" && n >= 3) return "tui/" parts[2]
        if (parts[1] == "pc" && parts[2] == "host" && n >= 3) return "pc/host"
        return parts[1]
      }
      {
        file = substr($1, 1, index($1, ":") - 1)
        relative = file
        sub(/^src\//, "", relative)
        from = folder(relative)
        to = folder($2)
        if (to != "" && to != from) print from " -> " to " " file " " $2
      }'
}
if [ $check = no ]; then
  includes | cut -d' ' -f1-3 | sort | uniq -c | awk '{printf "%-14s -> %-14s (%d)\n", $2, $4, $1}'
  exit 0
fi
list=$(sed 's/#.*//' "$allowed" | awk 'NF == 3 && $2 == "->" { print $1 " -> " $3 }')
bad=$(includes | while read -r from arrow to file header; do
  printf '%s\n' "$list" | grep -qxF "$from -> $to" ||
    echo "folder-arrows: $file includes \"$header\": $from -> $to is not an allowed arrow"
done)
if [ -n "$bad" ]; then
  printf '%s\n' "$bad" >&2
  echo "folder-arrows: the allowed arrows are in $allowed" >&2
  exit 1
fi
echo "folder-arrows: every include between folders follows an allowed arrow"
