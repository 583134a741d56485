# kvt: the KVT service program and its simulated monitor.
#   make        build build/kvt, build/kvtctl and build/kvt-sim
#   make demo   install what running needs, build kvt and kvt-sim, run kvt on the built-in
#               simulated monitor
#   make check  install what the tests need, build, run every test stage (unit, the unit tests
#               under ASan + UBSan, fuzz for a few seconds a target, end-to-end); every stage
#               runs, and the last lines say what passed and what failed (scripts/check.sh)
#   make bench  build and run the benchmarks, print the performance table
#   make fuzz   fuzz every target for a while
#   make install    build, then install the programs, manual pages, completion and README under
#                   PREFIX (/usr/local), below DESTDIR when given; the files installed are
#                   listed in build/installed_files.txt (CMake's install_manifest.txt of it)
#   make install-built  the same, of what is built, without building
#   make uninstall  remove the files of build/installed_files.txt (below DESTDIR when given)
#   make deb        build the Debian package build-deb/deb/kvt_VERSION_ARCH.deb and check it with
#                   lintian

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
CHECK_LOGS ?= build-check
DEB_BUILD_DIR ?= build-deb
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_DIR ?= build
INSTALLED ?= $(BUILD_DIR)/installed_files.txt

.PHONY: all deps deps-run demo tests check unit asan e2e bench clean install install-built uninstall deb

all:
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

deps:
	@scripts/install-deps.sh all

deps-run:
	@scripts/install-deps.sh run

# Only the programs: no test package is needed to configure or build them.
demo: deps-run
	cmake -S . -B build $(CMAKE_FLAGS) -DKVT_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS) --target kvt kvt-sim
	KVT_COM1=sim build/kvt

# The programs and every test.
tests:
	cmake -S . -B build $(CMAKE_FLAGS) -DKVT_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS)

unit: tests
	cd build && ctest -L unit --output-on-failure -j $(JOBS)

asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=ON -DKVT_TESTS=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L unit --output-on-failure -j $(JOBS)

e2e: tests
	cd build && ctest -L e2e --output-on-failure -j 4

check: deps
	@MAKE="$(MAKE)" CHECK_LOGS="$(CHECK_LOGS)" scripts/check.sh

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKVT_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	bench/run.sh build-bench

# A build made for nothing but installing has no tests (no test package needed); one that is
# there already is used as it is. The programs are installed stripped: no path of the build.
# CMake's manifest is kept aside, as every install (CPack's too) writes it anew.
# install-built installs what is built as it is.
install:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DKVT_TESTS=OFF >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kvt kvtctl kvtctl-serve kvt-sim kvt_man_pages
	@$(MAKE) --no-print-directory install-built

install-built:
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip
	cp $(BUILD_DIR)/install_manifest.txt $(INSTALLED)

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall.sh $(INSTALLED)

# The package has a build of its own ($(DEB_BUILD_DIR)): its programs link the shared libraries.
deb: deps
	scripts/build-deb.sh $(DEB_BUILD_DIR) $(DEB_BUILD_DIR)/deb $(JOBS)
	lintian --fail-on error $(DEB_BUILD_DIR)/deb/kvt_*.deb

include fuzz/fuzz.mk

clean:
	rm -rf build build-asan build-bench build-fuzz $(DEB_BUILD_DIR) $(CHECK_LOGS)
