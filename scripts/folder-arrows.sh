#!/bin/sh
# The includes between the program's folders: one line "FROM -> TO (N includes)" per pair, for
# src/, sim/ and ctl/ of the tree at DIR (default: this checkout). tui/ counts as its four folders and
# pc/host/ apart from pc/. Every arrow should run one way (see the README's layout).
#
#   scripts/folder-arrows.sh            this tree
#   git archive REV src sim ctl | tar -x -C /tmp/rev && scripts/folder-arrows.sh /tmp/rev
set -eu
cd "${1:-$(dirname "$0")/..}"
folder() {
  case "$1" in
    tui/*/*) echo "$1" | cut -d/ -f1-2 ;;
    pc/host/*) echo pc/host ;;
    */*) echo "$1" | cut -d/ -f1 ;;
  esac
}
find src sim ctl -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
  from=$(folder "${file#src/}")
  grep -o '^#include "[^"]*"' "$file" | sed 's/^#include "//; s/"$//' | while read -r header; do
    to=$(folder "$header")
    if [ -n "$to" ] && [ "$to" != "$from" ]; then echo "$from -> $to"; fi
  done
done | sort | uniq -c | awk '{printf "%-14s -> %-14s (%d)\n", $2, $4, $1}'
