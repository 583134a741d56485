#!/bin/sh
# make install (install-built: what the build holds, not built again) and make uninstall: every file in its place under PREFIX below DESTDIR, each one
# listed in the manifest, the programs stripped of every path of the source and build trees and
# running with those trees hidden; make uninstall removes exactly the manifest's files and
# kvt's own directories, and leaves a file it did not install.
#   tests/install/install_test.sh SOURCE_DIR BINARY_DIR
set -u
src=$1
bin=$2
. "$src/tests/install/hidden_trees.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/opt/kvt-test
status=0
fail() {
  echo "$*"
  status=1
}

mkdir -p "$root$prefix/bin"
echo "not ours" >"$root$prefix/bin/other-tool"
if ! make -s -C "$src" install-built BUILD_DIR="$bin" PREFIX="$prefix" DESTDIR="$root" \
    INSTALLED="$work/installed.txt" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  exit 1
fi

for file in bin/kvt bin/kvtctl bin/kvt-sim share/man/man1/kvt.1.gz share/man/man1/kvtctl.1.gz \
    share/man/man1/kvt-sim.1.gz share/man/man5/kvt-sites.5.gz \
    share/bash-completion/completions/kvtctl share/zsh/site-functions/_kvtctl \
    share/doc/kvt/README.md; do
  [ -f "$root$prefix/$file" ] || fail "not installed: $prefix/$file"
done
[ ! -e "$root$prefix/share/doc/kvt/copyright" ] || fail "the package's copyright file installed"
[ -f "$src/LICENSE" ] && { [ -f "$root$prefix/share/doc/kvt/LICENSE" ] || fail "no LICENSE"; }

# The manifest names exactly the files installed.
(cd "$root" && find . \( -type f -o -type l \) ! -name other-tool | sed 's|^\.||' | sort) >"$work/found"
sort "$work/installed.txt" >"$work/listed"
diff "$work/listed" "$work/found" >"$work/difference" ||
  fail "the manifest (<) and the files installed (>) differ: $(cat "$work/difference")"

for program in kvt kvtctl kvtctl-serve kvt-sim; do
  path=$root$prefix/bin/$program
  [ -x "$path" ] || continue
  found=$(strings "$path" | grep -F -e "$src" -e "$bin")
  [ -z "$found" ] || fail "$program names the trees: $(echo "$found" | head -5)"
  version=$(run_without_trees "$src" "$bin" -- "$path" --version)
  case $version in
    "${program%-serve} "*" (revision "*")") ;;  # kvtctl-serve is kvtctl serve
    *) fail "$program --version without the trees: '$version'" ;;
  esac
done
out=$(run_without_trees "$src" "$bin" -- "$root$prefix/bin/kvtctl" --port sim --pause 0 status)
echo "$out" | grep -q "LOCATION: NORTH PLANT" ||
  fail "kvtctl --port sim status without the trees: $out"
man_text=$(MANPATH="$root$prefix/share/man" man -P cat kvtctl 2>&1)
echo "$man_text" | grep -q -- "--port" || fail "man kvtctl from the install: $man_text"

if ! make -s -C "$src" uninstall DESTDIR="$root" INSTALLED="$work/installed.txt" >"$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"
  exit 1
fi
left=$(cd "$root" && find . ! -type d)
[ "$left" = "./opt/kvt-test/bin/other-tool" ] || fail "after make uninstall: $left"
[ ! -e "$root$prefix/share/doc/kvt" ] || fail "share/doc/kvt is left"
[ -d "$root$prefix/share/man/man1" ] || fail "make uninstall removed share/man/man1"
exit $status
