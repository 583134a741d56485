#!/bin/sh
# Runs every benchmark of a build directory made with -DKVT_BENCH=ON, shows their raw output, and
# ends with the performance table: one row per measurement with its goal and PASS or FAIL.
# The measuring programs print their rows as "RESULT|group|what|measured|goal|verdict".
# Usage: bench/run.sh BUILD_DIR
set -e
build=${1:-build-bench}
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=""

# Runs a measuring program, shows its output without the RESULT lines and keeps them all.
run() {
  name=$1; shift
  if ! "$@" >"$out/$name" 2>&1; then failed="$failed $name"; fi
  sed '/^RESULT|/d' "$out/$name"
}

# The program on a pty waits for a change of the minute (up to a minute): it runs beside the CPU
# measurements, which it does not disturb, and before the link's timings, which it might.
"$build/bench/bench_session" >"$out/session" 2>&1 &
session=$!

echo "== CPU over 10 s: the idle program at three screens and a busy-polling loop, side by side"
"$here/idle_cpu.sh" "$build" 10 "idle at the menu" TALVORINE >"$out/cpu1" 2>&1 &
cpu1=$!
"$here/idle_cpu.sh" "$build" 10 "idle with the File pull-down open" "Open Setup" f \
  >"$out/cpu2" 2>&1 &
cpu2=$!
"$here/idle_cpu.sh" "$build" 10 "idle in the question box (Quit, Exit Program)" \
  "EXITING PROGRAM" q Enter >"$out/cpu3" 2>&1 &
cpu3=$!
"$here/idle_cpu.sh" --busy "$build" 10 "busy-polling loop (non-blocking read)" >"$out/cpu4" 2>&1 &
cpu4=$!
for job in $cpu1 $cpu2 $cpu3 $cpu4; do wait $job || failed="$failed cpu"; done
cat "$out/cpu1" "$out/cpu2" "$out/cpu3" "$out/cpu4" | sed 's/^RESULT|cpu|//; s/|/  /g'

echo
echo "== the program on a pty of 80 x 25 (xterm-256color, KVT_COM1=sim)"
wait "$session" || failed="$failed session"
sed '/^RESULT|/d' "$out/session"

echo
echo "== link: block transfers paced by kvt-sim --pty; unpaced round trips against libmodbus"
run link "$build/bench/bench_link" --benchmark_counters_tabular=true

echo
echo "== terminal front end: a synthetic full redraw of 80 x 25 and one changed cell (bytes)"
run frontend "$build/bench/bench_terminal_bytes"
awk '/^one changed cell/ { print "RESULT|terminal|bytes: one changed cell (front end alone)|" $4 " B|-|-" }' \
  "$out/frontend" >"$out/frontend-rows"

echo
echo "== performance table ($(nproc) cores, $(uname -sr), $(date '+%Y-%m-%d %H:%M'))"
cat "$out/cpu1" "$out/cpu2" "$out/cpu3" "$out/cpu4" "$out/link" "$out/session" \
  "$out/frontend-rows" | grep '^RESULT|' | awk -F'|' '
  BEGIN { n = split("cpu link terminal memory start-up", order, " ") }
  {
    rows++; group[rows] = $2; what[rows] = $3; got[rows] = $4; goal[rows] = $5; verdict[rows] = $6
    if (length($2) > w1) w1 = length($2)
    if (length($3) > w2) w2 = length($3)
    if (length($4) > w3) w3 = length($4)
    if (length($5) > w4) w4 = length($5)
    if ($6 == "PASS") pass++
    if ($6 == "FAIL") fail++
  }
  END {
    if (w1 < 5) w1 = 5
    format = "%-" w1 "s  %-" w2 "s  %-" w3 "s  %-" w4 "s  %s\n"
    printf format, "group", "what", "measured", "goal", "result"
    line = sprintf(format, "", "", "", "", "")
    gsub(/./, "-", line)
    print substr(line, 1, length(line) - 1) "------"
    for (g = 1; g <= n; g++)
      for (r = 1; r <= rows; r++)
        if (group[r] == order[g]) printf format, group[r], what[r], got[r], goal[r], verdict[r]
    for (r = 1; r <= rows; r++) {
      known = 0
      for (g = 1; g <= n; g++) if (group[r] == order[g]) known = 1
      if (!known) printf format, group[r], what[r], got[r], goal[r], verdict[r]
    }
    printf "%d rows with a goal: %d PASS, %d FAIL\n", pass + fail, pass, fail
  }'
if [ -n "$failed" ]; then
  echo "measuring programs that failed:$failed"
  exit 1
fi
