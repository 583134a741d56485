# Fuzzing with libFuzzer (clang), included by the Makefile.
#   make fuzz         every target for FUZZ_SECONDS each
#   make fuzz-smoke   every target for FUZZ_SMOKE_SECONDS each (make check)
# Both configure and build $(FUZZ_BUILD) with clang, AddressSanitizer and UBSan. Each target
# first runs its checked-in inputs (fuzz/corpus/<target>/, fuzz/regressions/<target>/), then
# fuzzes; its new inputs go to $(FUZZ_BUILD)/corpus/<target>/. A crash, a failed check, a leak,
# an input slower than FUZZ_TIMEOUT or more memory than the limit fails the build, with the
# input in $(FUZZ_BUILD)/artifacts/<target>/ and the log in $(FUZZ_BUILD)/logs/<target>.log.

FUZZ_TARGETS := fuzz_response_receiver fuzz_sim_requests fuzz_status_overview fuzz_setup_file \
  fuzz_views fuzz_setup_report fuzz_visit_records fuzz_telnet_decoder
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_TIMEOUT ?= 20
FUZZ_MAX_LEN ?= 4096
FUZZ_BUILD ?= build-fuzz
FUZZ_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_JOBS ?= $(or $(JOBS),$(shell nproc))
# More libFuzzer flags, e.g. FUZZ_FLAGS=-workers=4.
FUZZ_FLAGS ?=

.PHONY: fuzz fuzz-smoke fuzz-build

fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) $(FUZZ_CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ \
	  -DKVT_SANITIZE=ON -DKVT_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(FUZZ_JOBS)

# $(call kvt_fuzz_run,SECONDS): every target in turn, also after one failed; a line for each
# ("fuzz: TARGET passed: …" or "fuzz: TARGET FAILED; …"), then the counts. Fails when any failed.
define kvt_fuzz_run
	@passed=0; failed=0; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts/$$t $(FUZZ_BUILD)/logs; \
	  log=$(FUZZ_BUILD)/logs/$$t.log; \
	  inputs="$(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t"; \
	  if [ -d fuzz/regressions/$$t ]; then inputs="$$inputs fuzz/regressions/$$t"; fi; \
	  echo "fuzz: $$t for $(1) s"; \
	  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	      $(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(1) -timeout=$(FUZZ_TIMEOUT) \
	      -max_len=$(FUZZ_MAX_LEN) -print_final_stats=1 $(FUZZ_FLAGS) \
	      -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t/ $$inputs >$$log 2>&1; then \
	    passed=$$((passed + 1)); \
	    echo "fuzz: $$t passed: $$(grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' \
	      $$log | tr '\n' ' ')"; \
	  else \
	    failed=$$((failed + 1)); \
	    tail -n 60 $$log; \
	    echo "fuzz: $$t FAILED; the input is in $(FUZZ_BUILD)/artifacts/$$t/, the log in $$log"; \
	  fi; \
	done; \
	echo "fuzz: $$passed targets passed, $$failed failed"; \
	[ $$failed = 0 ]
endef

fuzz: fuzz-build
	$(call kvt_fuzz_run,$(FUZZ_SECONDS))

fuzz-smoke: fuzz-build
	$(call kvt_fuzz_run,$(FUZZ_SMOKE_SECONDS))
