#!/bin/sh
# --version of kvt, kvtctl and kvt-sim: "NAME VERSION (revision R)", VERSION the project's
# and R the commit of the source tree, "-dirty" when its tracked files differ from it.
#   tests/install/version_test.sh SOURCE_DIR BINARY_DIR VERSION
set -u
src=$1
bin=$2
version=$3
revision=unknown
if commit=$(git -C "$src" rev-parse --short=12 HEAD 2>/dev/null); then
  revision=$commit
  [ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] || revision=$commit-dirty
fi
status=0
for program in kvt kvtctl kvt-sim; do
  got=$("$bin/$program" --version)
  want="$program $version (revision $revision)"
  if [ "$got" != "$want" ]; then
    echo "$program --version: '$got', want '$want' (the build is older than the tree?)"
    status=1
  fi
done
exit $status
