#!/bin/sh
# The folder-arrow rule holds for this tree, and fails for a copy of it with one back include
# (the serial driver including a screen), naming the file and the arrow.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/scripts/folder-arrows.sh" --check "$top"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvt-folder-arrows.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$top/src" "$top/sim" "$top/ctl" "$scratch/"
echo '#include "screens/status_overview.h"' >>"$scratch/src/link/serial_driver.cpp"
if "$top/scripts/folder-arrows.sh" --check "$scratch" 2>"$scratch/err"; then
  echo "FAIL: a back include from link/ into screens/ passed the check" >&2
  exit 1
fi
expected='folder-arrows: src/link/serial_driver.cpp includes "screens/status_overview.h": link -> screens is not an allowed arrow'
if ! grep -qxF "$expected" "$scratch/err"; then
  echo "FAIL: the check did not name the back include; it said:" >&2
  cat "$scratch/err" >&2
  exit 1
fi
echo "the back include was refused: $expected"
