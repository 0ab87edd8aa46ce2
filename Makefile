# A thin wrapper over CMake and CTest.
#   make demo   builds plexar and runs it on the bundled example
#   make test   builds everything and runs every test; then the same suite
#               against plexar.exe under Wine (tests/windows/run.sh), or a
#               clear SKIP line when MinGW-w64 or Wine is missing
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scratch=$$(mktemp -d) && cp examples/jwc_temp.txt "$$scratch/" && \
	  (cd "$$scratch" && $(CURDIR)/$(BUILD)/plexar $$(cat $(CURDIR)/examples/args) >/dev/null; \
	   status=$$?; echo "exit status $$status; jwc_temp.txt is now:"; cat jwc_temp.txt; exit $$status); \
	  status=$$?; rm -rf "$$scratch"; exit $$status

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@status=0; JOBS=$(JOBS) bash tests/windows/run.sh $(BUILD) || status=$$?; \
	  if [ $$status -eq 77 ]; then echo "Windows suite skipped: only the Linux suite ran."; status=0; fi; \
	  exit $$status

clean:
	rm -rf $(BUILD)
