#!/bin/sh
# Installs the Debian packages kvt needs.
#   scripts/install-deps.sh run    what building and running kvt and kvt-sim need (make demo)
#   scripts/install-deps.sh        that and what the tests, the fuzzing and the package need
#                                  (make check, make deb)
#   scripts/install-deps.sh bench  all that and what only the benchmarks use: dialog, the idle
#                                  program measured beside kvt, and strace, which counts the
#                                  reads that find nothing (make bench)
# As root it runs apt-get; otherwise it prints the one line to run.
set -e
RUN_PACKAGES="build-essential cmake libncurses-dev libtomlplusplus-dev pkg-config libmicrohttpd-dev libyaml-cpp-dev libcrypt-dev"
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev tmux libmodbus-dev socat clang nlohmann-json3-dev libexpat1-dev mandoc man-db bash-completion zsh dpkg-dev lintian chromium poppler-utils tidy prometheus ser2net apache2-utils curl openssl"
BENCH_PACKAGES="dialog strace mbpoll nano vim less procps htop"
case "${1:-all}" in
  run) PACKAGES="$RUN_PACKAGES" ;;
  all) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
  bench) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES $BENCH_PACKAGES" ;;
  *)
    echo "usage: $0 [run|all|bench]" >&2
    exit 2
    ;;
esac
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
