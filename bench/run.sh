#!/bin/sh
# Runs every benchmark of a build directory made with -DKVT_BENCH=ON, shows their raw output, and
# ends with the performance table: one row per measurement with its goal and PASS or FAIL.
# The measuring programs print their rows as "RESULT|group|what|measured|goal|verdict".
# It first installs what only the benchmarks need (scripts/install-deps.sh bench).
# Usage: bench/run.sh BUILD_DIR
set -e
build=${1:-build-bench}
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=""
# The programs measured keep no session log in the home of the user running the benchmarks.
export KVT_SESSION_LOG=off

# Runs a measuring program, shows its output without the RESULT lines and keeps them all.
run() {
  name=$1; shift
  if ! "$@" >"$out/$name" 2>&1; then failed="$failed $name"; fi
  sed '/^RESULT|/d' "$out/$name"
}

"$here/../scripts/install-deps.sh" bench

# The program on a pty waits for a change of the minute (up to a minute); beside it, the idle
# measurements, the line reaction and the waits, which are all mostly idle and do not disturb
# each other. The link's timings come after them, alone.
"$build/bench/bench_session" >"$out/session" 2>&1 &
session=$!
"$build/bench/bench_line_reaction" >"$out/reaction" 2>&1 &
reaction=$!
"$build/bench/bench_clock_waits" >"$out/waits" 2>&1 &
waits=$!
"$build/bench/bench_live_session" >"$out/live" 2>&1 &
live=$!
# kvtctl's scan of silent nodes waits out 247 time-outs (about 50 s).
"$build/bench/bench_kvtctl" scan >"$out/scan" 2>&1 &
scan=$!
# kvtctl watch --every 1 for 120 s of its hour's goal (the rows a zone scale to the hour).
"$build/bench/bench_kvtctl" watch 120 >"$out/watch" 2>&1 &
watch=$!

echo "== idle over 60 s in tmux 80 x 25: kvt at four screens (KVT_COM1=sim) and at its menu on a"
echo "   kvt-sim pty, beside dialog --menu, nano, vim, less, top, htop and a minimal ncursesw"
echo "   program, side by side; over 30 s kvt --live=3 at its menu (KVT_COM1=sim and a kvt-sim pty)"
# Two simulators: a port serves one program.
sim_out=$(mktemp)
live_sim_out=$(mktemp)
"$build/kvt-sim" --pty >"$sim_out" 2>/dev/null &
sim=$!
"$build/kvt-sim" --pty >"$live_sim_out" 2>/dev/null &
live_sim=$!
i=0
until { [ -s "$sim_out" ] && [ -s "$live_sim_out" ]; } || [ $i -gt 50 ]; do
  sleep 0.1; i=$((i + 1))
done
sim_pty=$(head -n 1 "$sim_out")
live_sim_pty=$(head -n 1 "$live_sim_out")
idle_s=60
peer_file=$(mktemp)
sed -n '1,200p' "$here/../README.md" >"$peer_file"
idle_jobs=""
idle() {
  n=$1; shift
  "$here/idle.sh" "$build" "$@" >"$out/idle$n" 2>&1 &
  idle_jobs="$idle_jobs $!"
}
idle 01 $idle_s "at the menu" kvt sim TALVORINE
idle 02 $idle_s "with the File pull-down open" kvt sim "Open Setup" f
idle 03 $idle_s "in the question box (Quit, Exit Program)" kvt sim "EXITING PROGRAM" q Enter
idle 04 $idle_s "in the Edit System form" kvt sim "NORTH PLANT" e Enter
idle 05 $idle_s "at the menu on a kvt-sim pty" kvt "$sim_pty" TALVORINE
idle 06 $idle_s dialog dialog
idle 07 $idle_s floor floor
idle 08 $idle_s nano peer "GNU nano" nano
idle 09 $idle_s vim peer "VIM - Vi IMproved" vim -u NONE -N
idle 10 $idle_s less peer "kvt" less "$peer_file"
idle 11 $idle_s top peer "load average" top
idle 12 $idle_s htop peer "Load average" htop
# The live overview's reads every 3 s: ten of them in the 30 s measured, line time included.
env IDLE_KVT_ARGS=--live=3 "$here/idle.sh" "$build" 30 "at the menu with --live=3" kvt sim LIVE \
  >"$out/idle13" 2>&1 &
idle_jobs="$idle_jobs $!"
env IDLE_KVT_ARGS=--live=3 "$here/idle.sh" "$build" 30 "at the menu with --live=3 on a kvt-sim pty" \
  kvt "$live_sim_pty" LIVE >"$out/idle14" 2>&1 &
idle_jobs="$idle_jobs $!"
for job in $idle_jobs; do
  wait $job || failed="$failed idle"
done
kill $sim $live_sim 2>/dev/null || true
wait $sim $live_sim 2>/dev/null || true
rm -f "$sim_out" "$live_sim_out" "$peer_file"
cat "$out"/idle[0-9][0-9] >"$out/idle"
sed 's/^IDLE|//; s/|/  /g' "$out/idle"
awk -f "$here/idle_rows.awk" "$out/idle" >"$out/idle-rows"

echo
echo "== the program on a pty of 80 x 25 (xterm-256color, KVT_COM1=sim)"
wait "$session" || failed="$failed session"
sed '/^RESULT|/d' "$out/session"

echo
echo "== the live overview on a pty of 80 x 25 (KVT_COM1=sim, KVT_LIVE=3): bytes of one update"
wait "$live" || failed="$failed live"
sed '/^RESULT|/d' "$out/live"

echo
echo "== reaction on the line: kvt's COM1 relayed to kvt-sim --pty --no-pacing"
wait "$reaction" || failed="$failed reaction"
sed '/^RESULT|/d' "$out/reaction"

echo
echo "== Delay and WaitFor on the host clock (headless, in-process)"
wait "$waits" || failed="$failed waits"
sed '/^RESULT|/d' "$out/waits"

echo
echo "== link: block transfers paced by kvt-sim --pty; unpaced round trips against libmodbus"
run link "$build/bench/bench_link" --benchmark_counters_tabular=true

echo
echo "== a status read through a device server: kvt-sim --pty --no-pacing directly, through"
echo "   ser2net raw and through ser2net with RFC 2217"
run server "$build/bench/bench_serial_server"

echo
echo "== kvtctl: get --pause 0 against paced kvt-sim --pty (its --trace), its start; scan of silent nodes"
run ctlget "$build/bench/bench_kvtctl" get
run ctlaudit "$build/bench/bench_kvtctl" audit
wait "$scan" || failed="$failed scan"
sed '/^RESULT|/d' "$out/scan"

echo
echo "== kvtctl watch --every 1 for 120 s against paced kvt-sim --pty (an hour's goal, scaled)"
wait "$watch" || failed="$failed watch"
sed '/^RESULT|/d' "$out/watch"

echo
echo "== terminal front end: a synthetic full redraw of 80 x 25 and one changed cell (bytes)"
run frontend "$build/bench/bench_terminal_bytes"
awk '/^one changed cell/ { print "RESULT|terminal|bytes: one changed cell (front end alone)|" $4 " B|-|-" }' \
  "$out/frontend" >"$out/frontend-rows"

echo
echo "== a fleet in Prometheus: 500 sites through kvtctl serve every 15 s for 5 minutes, and the"
echo "   textfile recipe's pass over the same sites"
run fleet "$here/fleet.sh" "$build" 5

echo
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "== performance table (${cpu_model:-unknown processor}, $(nproc) cores, $(uname -sr), $(date '+%Y-%m-%d %H:%M'))"
cat "$out/idle-rows" "$out/reaction" "$out/waits" "$out/link" "$out/server" "$out/session" \
  "$out/live" "$out/ctlget" "$out/ctlaudit" "$out/scan" "$out/watch" \
  "$out/frontend-rows" "$out/fleet" | grep '^RESULT|' | awk -F'|' '
  BEGIN { n = split("cpu reaction waits link kvtctl fleet terminal memory start-up", order, " ") }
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
