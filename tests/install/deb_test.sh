#!/bin/sh
# The Debian package of make deb (its own build of the programs, linked to the shared
# libraries): lintian finds no error; its version is the
# programs'; its dependencies are dpkg-shlibdeps's; every file under /etc is a conffile; it has
# no maintainer script, so nothing is enabled or started. Installed with dpkg into an empty root,
# kvtctl --version and kvt --help run from there with the source and build trees hidden; the
# programs name neither tree; removed again, it leaves nothing.
#   tests/install/deb_test.sh SOURCE_DIR BINARY_DIR
set -u
src=$1
bin=$2
. "$src/tests/install/hidden_trees.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$*"
  status=1
}

# make deb's own build, in the scratch directory.
deb=$("$src/scripts/build-deb.sh" "$work/build" "$work/out") || exit 1
[ -f "$deb" ] || { echo "no package: $deb"; exit 1; }

# lintian as root says so on standard error; the tags go to standard output.
if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>"$work/lintian.err"; then
  fail "lintian: $(cat "$work/lintian.log" "$work/lintian.err")"
fi
echo "lintian's tags, if any:"
cat "$work/lintian.log"

version=$("$bin/kvtctl" --version | cut -d' ' -f2)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), kvtctl's $version"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *"libc6 (>="*libncursesw6*) ;;
  *) fail "Depends is not dpkg-shlibdeps's: '$depends'" ;;
esac

mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls | grep -vx -e control -e md5sums -e conffiles)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$work/files"
grep '^/etc/' "$work/files" >"$work/etc-files"
sort "$work/control/conffiles" 2>/dev/null | diff "$work/etc-files" - >"$work/conffiles-diff" ||
  fail "files under /etc (<) and conffiles (>) differ: $(cat "$work/conffiles-diff")"
enabled=$(grep -E '\.wants/|/etc/systemd/' "$work/files")
[ -z "$enabled" ] || fail "enabled units: $enabled"
for file in /usr/bin/kvt /usr/bin/kvtctl /usr/bin/kvtctl-serve /usr/bin/kvt-sim /usr/share/man/man1/kvtctl.1.gz \
    /usr/share/man/man5/kvt-sites.5.gz /usr/share/bash-completion/completions/kvtctl \
    /usr/share/zsh/vendor-completions/_kvtctl /usr/share/doc/kvt/copyright \
    /usr/share/doc/kvt/changelog.gz /usr/share/doc/kvt/README.md; do
  grep -qx "$file" "$work/files" || fail "not in the package: $file"
done

# An empty root with an empty dpkg database; the dependencies are those of this machine.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1; then
  fail "dpkg -i: $(cat "$work/dpkg.log")"
fi
got=$(run_without_trees "$src" "$bin" -- "$root/usr/bin/kvtctl" --version)
[ "$got" = "$("$bin/kvtctl" --version)" ] || fail "installed kvtctl --version: '$got'"
run_without_trees "$src" "$bin" -- "$root/usr/bin/kvt" --help >"$work/kvt-help" 2>&1 ||
  fail "installed kvt --help failed: $(cat "$work/kvt-help")"
grep -q "KVT_COM1" "$work/kvt-help" || fail "installed kvt --help: $(cat "$work/kvt-help")"
for program in kvt kvtctl kvtctl-serve kvt-sim; do
  found=$(strings "$root/usr/bin/$program" | grep -F -e "$src" -e "$bin")
  [ -z "$found" ] || fail "$program names the trees: $(echo "$found" | head -5)"
done

dpkg --root="$root" --purge kvt >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left after dpkg --purge: $left"
exit $status
