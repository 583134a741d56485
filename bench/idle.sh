#!/bin/sh
# A full-screen program left idle in its own tmux server of 80 x 25: kvt at a screen (KEYS typed
# once its start-up poll has ended, e.g. "f" for the File pull-down, "q Enter" for the Exit
# Program question), dialog --menu, the minimal ncursesw program that is the floor of memory, or
# another full-screen program (nano, vim, less, top, htop) started as COMMAND, once it shows
# EXPECT.
# Once the screen shows EXPECT and 2 s have passed, it measures over SECONDS: the CPU the program
# used (/proc/PID/schedstat), its wake-ups (voluntary context switches), then its memory (VmRSS,
# and Private_Dirty from /proc/PID/smaps_rollup: what no other process shares) and, with strace
# attached for 5 s more, the read() calls that found nothing (EAGAIN).
# IDLE_KVT_ARGS in the environment: arguments for kvt (--live=10).
# Usage: idle.sh BUILD_DIR SECONDS NAME kvt COM1 EXPECT [KEYS...]
#        idle.sh BUILD_DIR SECONDS NAME dialog
#        idle.sh BUILD_DIR SECONDS NAME floor
#        idle.sh BUILD_DIR SECONDS NAME peer EXPECT COMMAND...
# IDLE_STRACE_SECONDS: how long strace stays attached (5 unless set).
# Prints one line: IDLE|NAME|cpu %|wake-ups/s|EAGAIN reads in 5 s (or "-")|VmRSS kB|Private_Dirty kB
set -e
build=$1; seconds=$2; name=$3; kind=$4; shift 4
sock=kvt-bench-idle-$$
case $kind in
  kvt) com1=$1; expect=$2; shift 2
       command="KVT_COM1=$com1 KVT_COM2= exec $build/kvt ${IDLE_KVT_ARGS:-}" ;;
  dialog) expect="kvt bench: dialog at its menu"
       command="exec dialog --menu '$expect' 15 50 5 1 One 2 Two 3 Three" ;;
  floor) expect="minimal ncursesw program"
       command="exec $build/bench/bench_minimal_curses" ;;
  peer) expect=$1; shift
       command="exec $*" ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
# A program just built has pages not yet written to the disk, which would count as its private
# memory: written first.
sync "$build/kvt" "$build/bench/bench_minimal_curses" 2>/dev/null || true
tmux -L $sock -f /dev/null new-session -d -x 80 -y 25 -s main "TERM=tmux-256color $command"
trap 'tmux -L $sock kill-server 2>/dev/null' EXIT
shown() { tmux -L $sock capture-pane -p -t main | grep -qF "$1"; }
i=0
if [ $kind = kvt ]; then
  until shown TALVORINE; do
    i=$((i + 1)); [ $i -gt 600 ] && { echo "IDLE|$name|kvt did not start|-|-|-|-"; exit 0; }
    sleep 0.1
  done
  sleep 1
  for k in "$@"; do tmux -L $sock send-keys -t main "$k"; sleep 0.3; done
fi
i=0
until shown "$expect"; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "IDLE|$name|screen without \"$expect\"|-|-|-|-"; exit 0; }
  sleep 0.1
done
sleep 2
pid=$(tmux -L $sock list-panes -t main -F '#{pane_pid}')
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
c0=$(cpu_ns); w0=$(switches); s0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu_ns); w1=$(switches); s1=$(date +%s.%N)
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
private=$(awk '/^Private_Dirty/ {print $2}' "/proc/$pid/smaps_rollup")
eagain=-
if command -v strace >/dev/null 2>&1; then
  log=$(mktemp)
  # Ended by the time-out (124) it was attached all the while; a refused attach ends it at once.
  status=0
  timeout -s INT "${IDLE_STRACE_SECONDS:-5}" strace -q -p "$pid" -e trace=read,readv,recvfrom,recvmsg -o "$log" \
    2>/dev/null || status=$?
  if [ $status = 0 ] || [ $status = 124 ]; then
    eagain=$(grep -c EAGAIN "$log" || true)
    # The reads that took something: a window with the live overview's reads in it shows them.
    took=$(grep -c '= [1-9]' "$log" || true)
    eagain="$eagain/$took"
  fi
  rm -f "$log"
fi
awk -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v s0="$s0" -v s1="$s1" -v name="$name" \
  -v eagain="$eagain" -v rss="$rss" -v private="$private" 'BEGIN {
    t = s1 - s0
    printf "IDLE|%s|%.3f|%.3f|%s|%d|%d\n", name, 100 * (c1 - c0) / 1e9 / t, (w1 - w0) / t, eagain, rss, private
  }'
