#!/bin/sh
# The Debian package's own build: the three programs linked against the shared libraries (the
# C library's and ncursesw's updates reach them, and Debian refuses static programs), with no
# tests, then CPack's DEB generator into OUT_DIR. Prints the package's path.
#   scripts/build-deb.sh BUILD_DIR OUT_DIR [JOBS]
set -e
dir=$1
out=$2
jobs=${3:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_TESTS=OFF \
  -DKVT_STATIC_PROGRAMS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
cpack -G DEB --config "$dir/CPackConfig.cmake" -B "$out" >"$dir/cpack.log" 2>&1 || {
  cat "$dir/cpack.log" >&2
  exit 1
}
ls "$out"/kvt_*.deb
