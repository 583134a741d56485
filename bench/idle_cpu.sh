#!/bin/sh
# CPU used by the idle program: kvt (KVT_COM1=sim) runs in its own tmux server of 80 x 25; once
# the start-up poll has ended and KEYS (tmux key names: "f" opens the File pull-down, "q Enter"
# the Exit Program question) are typed and the screen shows EXPECT, its user + system time over
# SECONDS is read from /proc. With --busy it measures a loop that polls without pause instead,
# for contrast.
# Usage: idle_cpu.sh BUILD_DIR SECONDS LABEL EXPECT [KEYS...]
#        idle_cpu.sh --busy BUILD_DIR SECONDS LABEL
# Prints one RESULT line of the performance table (goal: under 1 % of one core when idle).
set -e
busy=no
if [ "$1" = --busy ]; then busy=yes; shift; fi
build=$1; seconds=$2; label=$3; shift 3
if [ $busy = no ]; then expect=$1; shift; fi
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Percent of one core that PID used over the next $seconds.
measure() {
  t0=$(ticks "$1"); s0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks "$1"); s1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$hz" \
    'BEGIN { printf "%.2f\n", 100 * (b - a) / hz / (e - s) }'
}
if [ $busy = yes ]; then
  "$build/bench/bench_busy_poll" $((seconds + 3)) &
  pid=$!
  sleep 1
  cpu=$(measure $pid)
  wait $pid
  echo "RESULT|cpu|$label|$cpu % of one core|100 % (contrast)|-"
  exit 0
fi
sock=kvt-bench-idle-$$
tmux -L $sock -f /dev/null new-session -d -x 80 -y 25 -s main \
  "TERM=tmux-256color KVT_COM1=sim exec $build/kvt"
trap 'tmux -L $sock kill-server 2>/dev/null' EXIT
i=0
until tmux -L $sock capture-pane -p -t main | grep -q TALVORINE; do
  i=$((i + 1)); [ $i -gt 600 ] && { echo "kvt did not start" >&2; exit 1; }
  sleep 0.1
done
sleep 1
for k in "$@"; do tmux -L $sock send-keys -t main "$k"; sleep 0.3; done
sleep 2
if ! tmux -L $sock capture-pane -p -t main | grep -qF "$expect"; then
  echo "RESULT|cpu|$label|screen without \"$expect\"|< 1 %|FAIL"
  exit 0
fi
pid=$(tmux -L $sock list-panes -t main -F '#{pane_pid}')
cpu=$(measure "$pid")
echo "RESULT|cpu|$label|$cpu % of one core|< 1 %|$(awk -v c="$cpu" 'BEGIN { print (c < 1 ? "PASS" : "FAIL") }')"
