# The user's door. CMake does the building underneath, into build/.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX  ?= /usr/local
DESTDIR ?=

FUZZ_SECONDS ?= 60

.PHONY: all build run test bench install sanitize valgrind fuzz clean

all: build

build:
	@scripts/install-deps build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the engine at its console prompt, in a folder where Debian's opening book is book.bin.
run:
	@scripts/install-deps run
	@$(MAKE) --no-print-directory build
	@scripts/run-engine $(BUILD)/vornix64

# Every test of the release build, then the unit and end-to-end suites again with the sanitizers.
test:
	@scripts/install-deps test
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory sanitize

bench:
	@$(MAKE) --no-print-directory build
	@scripts/bench $(BUILD)

# Both programs and the tests with AddressSanitizer and UndefinedBehaviorSanitizer, assertions live.
sanitize:
	@scripts/install-deps test
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Checked -DVORNIX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE interop

# The end-to-end suite with both programs under valgrind's memcheck; any error fails.
valgrind:
	@scripts/install-deps valgrind
	@$(MAKE) --no-print-directory build
	@scripts/valgrind-e2e $(BUILD)

# The command-loop fuzzer for FUZZ_SECONDS seconds, from the seed corpus in tests/fuzz/corpus.
fuzz:
	@scripts/install-deps fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Checked -DVORNIX_FUZZ=ON \
	  -DVORNIX_TESTS=OFF -DVORNIX_BUILD32=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target command_fuzzer
	@mkdir -p build-fuzz/corpus build-fuzz/findings
	@build-fuzz/command_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=2048 -timeout=20 \
	  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus tests/fuzz/corpus

# Programs into $(PREFIX)/games, the manual into $(PREFIX)/share/man/man6 (DESTDIR for staging).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
