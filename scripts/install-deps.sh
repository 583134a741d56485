#!/bin/sh
# Installs the Debian packages that building, running and testing kvt need; with the argument
# "bench" also those that only the benchmarks use (dialog, the idle program measured beside kvt,
# and strace, which counts the reads that find nothing).
# As root it runs apt-get; otherwise it prints the one line to run.
set -e
PACKAGES="build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux libmodbus-dev socat clang"
BENCH_PACKAGES="dialog strace"
if [ "$1" = bench ]; then PACKAGES="$PACKAGES $BENCH_PACKAGES"; fi
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "kvt needs these packages. Please run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
