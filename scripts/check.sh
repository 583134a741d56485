#!/bin/sh
# make check's stages in turn: unit, asan, fuzz, e2e. Every stage runs, also after one failed;
# each one's output goes to the terminal and to $CHECK_LOGS/STAGE.log. At the end one line per
# stage with its passed and failed counts (tests; fuzz targets for fuzz) and the overall result.
# The exit status is 0 only when every stage passed.
#   MAKE        the make that runs the stages (the Makefile passes its own)
#   CHECK_LOGS  the directory of the logs (build-check)
make=${MAKE:-make}
logs=${CHECK_LOGS:-build-check}
mkdir -p "$logs"

# stage name and the make target that runs it
STAGES="unit:unit asan:asan fuzz:fuzz-smoke e2e:e2e"

for entry in $STAGES; do
  stage=${entry%%:*}
  target=${entry#*:}
  echo "==== make check: $stage ===="
  # The stage's status through the pipe: written by the stage's own shell.
  { $make --no-print-directory "$target"; echo $? >"$logs/$stage.status"; } 2>&1 |
    tee "$logs/$stage.log"
done

# The line of one stage: counts from its log; a stage without counts did not get to its tests.
summary() {
  stage=$1
  log="$logs/$stage.log"
  status=$(cat "$logs/$stage.status" 2>/dev/null || echo 1)
  unit=tests
  if [ "$stage" = fuzz ]; then
    unit=targets
    counts=$(sed -n 's/^fuzz: \([0-9]*\) targets passed, \([0-9]*\) failed$/\1 \2/p' "$log" | tail -n 1)
    passed=${counts% *}
    failed=${counts#* }
    names=$(sed -n 's/^fuzz: \([^ ]*\) FAILED.*/\1/p' "$log" | paste -sd, - | sed 's/,/, /g')
  else
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" |
      tail -n 1)
    if [ -n "$counts" ]; then
      failed=${counts% *}
      passed=$((${counts#* } - failed))
    else
      passed=""
    fi
    names=$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/s/^[[:space:]]*[0-9]* - \(.*\) ([A-Za-z ]*)$/\1/p' "$log" |
      sed 's/  # GetParam() = .*//' | paste -sd, - | sed 's/,/, /g')
  fi
  if [ -z "$passed" ]; then
    printf '%-5s: did not get to its tests (exit status %s); see %s\n' "$stage" "$status" "$log"
    return 1
  fi
  line=$(printf '%-5s: %s %s passed, %s failed' "$stage" "$passed" "$unit" "$failed")
  [ -n "$names" ] && line="$line: $names"
  if [ "$status" != 0 ] && [ "$failed" = 0 ]; then
    line="$line, but it ended with exit status $status; see $log"
  fi
  echo "$line"
  [ "$status" = 0 ] && [ "$failed" = 0 ]
}

echo
echo "==== make check: summary ===="
failedStages=""
for entry in $STAGES; do
  stage=${entry%%:*}
  summary "$stage" || failedStages="$failedStages $stage"
done
if [ -z "$failedStages" ]; then
  echo "make check: PASSED"
else
  echo "make check: FAILED:$failedStages (the logs are in $logs/)"
  exit 1
fi
