#!/bin/sh
# The host side of the virtual PC stays below it, and the test scripting stays in the tests:
# ctl/, sim/ and src/ outside src/pc/host/ include nothing of src/pc/host/, and the programs
# carry no symbol of the scripted headless machine (typing keys, reading the screen back, the
# starvation limit).
#   tests/layering/host_side_test.sh SOURCE_DIR BINARY_DIR
set -u
src=$1
bin=$2
status=0
includes=$(cd "$src" && grep -rn '^#include "pc/host/' ctl sim src --include='*.cpp' --include='*.h' |
  grep -v '^src/pc/host/')
if [ -n "$includes" ]; then
  echo "includes of pc/host/ above the PC:"
  echo "$includes"
  status=1
fi
for program in kvt kvtctl kvt-sim; do
  scripting=$(nm -C "$bin/$program" | grep -E 'pc::headless::|ScriptedFrontEnd|SetStarvationLimit')
  if [ -n "$scripting" ]; then
    echo "$program carries test scripting:"
    echo "$scripting"
    status=1
  fi
done
exit $status
