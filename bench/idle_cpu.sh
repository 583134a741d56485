#!/bin/sh
# CPU used by the idle program: kvt runs in its own tmux server for SECONDS, after KEYS (tmux key
# names, e.g. "f" for the File pull-down), and its user + system time is read from /proc.
# Usage: idle_cpu.sh BUILD_DIR [SECONDS] [KEYS...]   Prints: "<percent of one core>"
set -e
build=$1; seconds=${2:-10}; shift 2 2>/dev/null || shift $#
sock=kvt-bench-idle-$$
tmux -L $sock -f /dev/null new-session -d -x 80 -y 25 -s main \
  "TERM=tmux-256color KVT_COM1=${KVT_COM1:-sim} exec $build/kvt"
trap 'tmux -L $sock kill-server 2>/dev/null' EXIT
i=0
until tmux -L $sock capture-pane -p -t main | grep -q TALVORINE; do
  i=$((i + 1)); [ $i -gt 600 ] && { echo "kvt did not start" >&2; exit 1; }
  sleep 0.1
done
for k in "$@"; do tmux -L $sock send-keys -t main "$k"; done
sleep 3  # let start-up work (the first poll of the monitor) finish
pid=$(tmux -L $sock list-panes -t main -F '#{pane_pid}')
ticks() { awk '{print $14 + $15}' /proc/$pid/stat; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$hz" \
  'BEGIN { printf "%.2f\n", 100 * (b - a) / hz / (e - s) }'
