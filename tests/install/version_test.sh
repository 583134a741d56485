#!/bin/sh
# --version of kvt, kvtctl and kvt-sim: "NAME VERSION (revision R)", VERSION the project's and R
# the commit the source tree was at when built ("-dirty" after it when tracked files differed).
# The revision's script itself on a scratch repository: its commit, "-dirty" once a tracked
# file changes, "unknown" outside git, a revision given instead of git's.
#   tests/install/version_test.sh SOURCE_DIR BINARY_DIR VERSION
set -u
src=$1
bin=$2
version=$3
status=0
fail() {
  echo "$*"
  status=1
}

commit=$(git -C "$src" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
for program in kvt kvtctl kvt-sim; do
  got=$("$bin/$program" --version)
  case $got in
    "$program $version (revision $commit)" | "$program $version (revision $commit-dirty)") ;;
    *) fail "$program --version: '$got', want '$program $version (revision $commit)'" \
         "(built before the last commit?)" ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kvt-version.XXXXXX")
trap 'rm -rf "$work"' EXIT
revision_of() {
  rm -f "$work/kvt_version.h"
  cmake -DSOURCE_DIR="$work/repo" -DOUTPUT="$work/kvt_version.h" ${1:+-DREVISION=$1} \
    -P "$src/cmake/version_header.cmake" >/dev/null 2>&1
  sed -n 's/^#define KVT_REVISION "\(.*\)"$/\1/p' "$work/kvt_version.h"
}
mkdir "$work/repo"
[ "$(revision_of)" = unknown ] || fail "outside git: '$(revision_of)', want 'unknown'"
git -C "$work/repo" init -q
echo one >"$work/repo/file"
git -C "$work/repo" add file
git -C "$work/repo" -c user.name=t -c user.email=t@example.org commit -qm one
scratch_commit=$(git -C "$work/repo" rev-parse --short=12 HEAD)
[ "$(revision_of)" = "$scratch_commit" ] || fail "clean: '$(revision_of)', want '$scratch_commit'"
echo untracked >"$work/repo/new"
[ "$(revision_of)" = "$scratch_commit" ] || fail "untracked file: '$(revision_of)'"
echo two >"$work/repo/file"
[ "$(revision_of)" = "$scratch_commit-dirty" ] || fail "changed: '$(revision_of)', want '-dirty'"
[ "$(revision_of 1a2b3c)" = 1a2b3c ] || fail "given: '$(revision_of 1a2b3c)', want '1a2b3c'"
exit $status
