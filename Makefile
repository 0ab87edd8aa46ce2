# A thin wrapper over CMake and CTest.
#   make        builds plexar (Release, as shipped), the tests and the fuzz replays
#   make demo   builds plexar quietly and runs it on the bundled example
#   make test   builds everything and runs every test; then the same suite
#               against plexar.exe under Wine (tests/windows/run.sh), or a
#               clear SKIP line when MinGW-w64 or Wine is missing
#   make test-asan  the same in build-asan, under ASan and UBSan
#   make test-tsan  the unit tests, the test of the thread counts and the
#               fuzz replays in build-tsan, under the thread sanitizer
#   make fuzz   runs each libFuzzer target for FUZZ_TIME seconds (clang), or
#               those FUZZ_TARGETS names
#   make fuzz-coverage  line coverage of the modules by the fuzz corpus
#   make fuzz-plants  plants three faults in the copies, one at a time, in a
#               copy of the tree: the run corpus's replay must catch each
#   make picture  draws the worked example of examples/ into docs/example.svg
#   make man    makes the manual page docs/plexar.1 (the README's tables in it)
# A suite that runs no test at all fails.
#
# BUILD is the Release tree (default build), JOBS the parallel jobs of the
# builds and of CTest (default: the processors). One test, or those whose
# names match a pattern: ctest --test-dir build -R 'e2e\.typical_run'.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test clean

all: build

# The options are set every time, so that a tree configured otherwise
# before (by hand, without the tests) is the one the targets describe.
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPLEXAR_TESTS=ON
build:
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# The build's output goes into a log, shown only when the build fails, so
# that the result is what the screen shows.
demo:
	@echo "Building plexar in $(BUILD)/ (output in $(BUILD)/demo.log)..."
	@mkdir -p $(BUILD) && { $(CONFIGURE) && cmake --build $(BUILD) -j $(JOBS) --target plexar; } \
	  >$(BUILD)/demo.log 2>&1 || { tail -n 30 $(BUILD)/demo.log; echo "The build failed; see $(BUILD)/demo.log."; exit 1; }
	@echo "Running plexar $$(tr '\n' ' ' <examples/args)on a copy of examples/jwc_temp.txt:"
	@scratch=$$(mktemp -d) && cp examples/jwc_temp.txt "$$scratch/" && \
	  (cd "$$scratch" && $(CURDIR)/$(BUILD)/plexar $$(cat $(CURDIR)/examples/args) >/dev/null; \
	   status=$$?; echo "exit status $$status; jwc_temp.txt is now:"; cat jwc_temp.txt; exit $$status); \
	  status=$$?; rm -rf "$$scratch"; exit $$status

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@status=0; JOBS=$(JOBS) bash tests/windows/run.sh $(BUILD) || status=$$?; \
	  if [ $$status -eq 77 ]; then echo "Windows suite skipped: only the Linux suite ran."; status=0; fi; \
	  exit $$status

clean:
	rm -rf $(BUILD)

# The README's picture of the worked example; the test docs.picture checks
# that the committed file is what this makes of examples/.
.PHONY: picture
picture:
	sh docs/picture.sh examples >docs/example.svg.new || { rm -f docs/example.svg.new; exit 1; }
	mv docs/example.svg.new docs/example.svg

# The manual page: docs/plexar.1.in with the README's tables of options
# and exit statuses; the test docs.man checks that the committed file is
# what this makes.
.PHONY: man
man:
	sh docs/man.sh . >docs/plexar.1.new || { rm -f docs/plexar.1.new; exit 1; }
	mv docs/plexar.1.new docs/plexar.1

# The whole suite again, built with the address and undefined-behaviour
# sanitizers; any report fails the test it happens in.
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1:abort_on_error=1
.PHONY: test-asan
# Debug information for the reports: RelWithDebInfo.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXAR_TESTS=ON \
	  -DPLEXAR_LIBFUZZER=OFF "-DCMAKE_CXX_FLAGS=$(SAN_FLAGS)"
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure --no-tests=error -j $(JOBS)

# The unit tests, the test of the thread counts (tests/threads/) and the fuzz
# replays, whose run target rewrites part of its inputs on the body's
# threads, built with the thread sanitizer; any report fails the test it
# happens in.
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
export TSAN_OPTIONS ?= halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
.PHONY: test-tsan
test-tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXAR_TESTS=ON \
	  -DPLEXAR_LIBFUZZER=OFF "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)"
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure --no-tests=error -j $(JOBS) -L 'unit|threads|fuzz'

# The fuzz targets as libFuzzer binaries (clang), run one after another for
# FUZZ_TIME seconds each from their committed corpora. Edges only, without
# libFuzzer's tracing of comparisons: that took a third of the time of every
# execution, and the targets' generator and dictionaries give the words it
# would have found.
FUZZ_TIME ?= 60
FUZZ_FLAGS = -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp
.PHONY: fuzz
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPLEXAR_TESTS=OFF -DPLEXAR_LIBFUZZER=ON "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS) $(SAN_FLAGS)"
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash fuzz/run_fuzzers.sh build-fuzz $(FUZZ_TIME) $(FUZZ_TARGETS)

# Line coverage of every module of src/ by the committed fuzz corpus: the
# replay programs built with clang's source-based coverage. The counters are
# added to atomically: the body's threads run the same lines at once, and a
# lost count makes a line's count, taken as a difference, wrap around.
.PHONY: fuzz-coverage
fuzz-coverage:
	cmake -S . -B build-cov -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPLEXAR_TESTS=OFF "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping -fprofile-update=atomic"
	cmake --build build-cov -j $(JOBS) --target fuzz_replays
	bash fuzz/coverage.sh build-cov

# The faults a check of the outcome alone misses (the printed y taken from
# x, the last cell of every row dropped, y2 off by one), each planted in a
# copy of the tree in build-plants/: the replay of the committed run corpus
# must fail on the model of the copy job.
.PHONY: fuzz-plants
fuzz-plants:
	JOBS=$(JOBS) bash fuzz/planted_faults.sh build-plants
