#!/bin/sh
# The manual pages: mandoc -Tlint reports nothing on them, and each page names every option,
# command and environment variable of its program's --help (for kvtctl also every COMMAND
# --help, and a subsection per command). A failure prints exactly what a page lacks.
#   tests/install/man_pages_test.sh SOURCE_DIR BINARY_DIR
set -u
src=$1
bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-man-pages.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# mandoc resolves the pages' references to each other in the working directory.
cp "$src/src/app/kvt.1" "$src/ctl/kvtctl.1" "$src/ctl/kvt-sites.5" "$src/sim/kvt-sim.1" "$work"
lint=$(cd "$work" && mandoc -Tlint kvt.1 kvtctl.1 kvt-sites.5 kvt-sim.1 2>&1)
if [ -n "$lint" ]; then
  echo "mandoc -Tlint:"
  echo "$lint"
  status=1
fi

# The options (-h, --live), and the environment variables (KVT_COM1, $COLUMNS) of a help text,
# one a line.
help_words() {
  grep -oE -- '(^|[][ (|,])--?[a-zA-Z][a-zA-Z0-9-]*' | sed 's/^[][ (|,]//'
  grep -oE '[A-Z][A-Z0-9]*(_[A-Z0-9]+)+|\$[A-Z][A-Z0-9_]*' "$1" | sed 's/^\$//'
}

# PAGE HELP_FILE ORIGIN: the words of the help text that the rendered page does not show.
check_page() {
  page=$1
  help=$2
  origin=$3
  mandoc -Tascii "$work/$page" | sed 's/.\x08//g' >"$work/$page.txt"
  { help_words "$help" <"$help"; } | sort -u | while IFS= read -r word; do
    grep -qF -e "$word" "$work/$page.txt" || echo "$word ($origin)"
  done
}

missing=""
add_missing() {
  page=$1
  shift
  found=$("$@")
  [ -n "$found" ] && missing="$missing$(echo "$found" | sed "s|^|$page lacks: |")
"
}

"$bin/kvt" --help >"$work/kvt.help"
add_missing kvt.1 check_page kvt.1 "$work/kvt.help" "kvt --help"
"$bin/kvt-sim" --help >"$work/kvt-sim.help"
add_missing kvt-sim.1 check_page kvt-sim.1 "$work/kvt-sim.help" "kvt-sim --help"
"$bin/kvtctl" --help >"$work/kvtctl.help"
add_missing kvtctl.1 check_page kvtctl.1 "$work/kvtctl.help" "kvtctl --help"
commands=$(awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' "$work/kvtctl.help")
[ -n "$commands" ] || { echo "no commands found in kvtctl --help"; status=1; }
for command in $commands; do
  grep -qx "\.Ss $command" "$work/kvtctl.1" ||
    missing="${missing}kvtctl.1 lacks: $command (a command of kvtctl --help; .Ss $command)
"
  "$bin/kvtctl" "$command" --help >"$work/kvtctl-$command.help"
  add_missing kvtctl.1 check_page kvtctl.1 "$work/kvtctl-$command.help" "kvtctl $command --help"
done

if [ -n "$missing" ]; then
  printf '%s' "$missing"
  status=1
fi
exit $status
