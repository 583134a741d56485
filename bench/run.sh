#!/bin/sh
# Runs the benchmarks of a build directory made with -DKVT_BENCH=ON and prints their results.
# Usage: bench/run.sh BUILD_DIR
set -e
build=${1:-build-bench}
here=$(dirname "$0")
echo "== link round trips over a pty (wire_ms: request and response at 19200 baud)"
"$build/bench/bench_link" --benchmark_counters_tabular=true
echo "== terminal output"
"$build/bench/bench_terminal_bytes"
if [ -x "$build/kvt" ] && command -v tmux >/dev/null; then
  echo "== idle CPU at a key wait (% of one core)"
  "$here/idle_cpu.sh" "$build" 10
fi
