# The user's door. CMake does the building underneath, into build/.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX  ?= /usr/local
DESTDIR ?=

FUZZ_SECONDS ?= 60

.PHONY: all build run test bench install uninstall deb sanitize tsan valgrind fuzz clean

all: build

# PGO=1: profile-guided release. The search bench of each core is built instrumented and run at
# PGO_DEPTH, then everything is built again from that profile. Without PGO the build has none.
PGO ?=
PGO_DEPTH ?= 8

build:
	@scripts/install-deps build
ifneq ($(PGO),)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORNIX_PGO=generate $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vornix-bench
	@if grep -q '^VORNIX_BUILD32:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
	  cmake --build $(BUILD) -j $(JOBS) --target vornix-bench32; fi
	@rm -rf $(BUILD)/pgo-profile
	@echo "profile run: vornix-bench $(PGO_DEPTH)"
	@$(BUILD)/vornix-bench $(PGO_DEPTH) >/dev/null
	@if [ -x $(BUILD)/vornix-bench32 ]; then $(BUILD)/vornix-bench32 $(PGO_DEPTH) >/dev/null; fi
endif
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORNIX_PGO=$(if $(PGO),use,) $(CMAKE_FLAGS) >/dev/null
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

# BASELINE=<commit>: that commit is also built, in build-baseline/, and timed against this one.
bench:
	@$(MAKE) --no-print-directory build
	@BASELINE="$(BASELINE)" JOBS="$(JOBS)" scripts/bench $(BUILD)

# Both programs and the tests with AddressSanitizer and UndefinedBehaviorSanitizer, assertions live.
sanitize:
	@scripts/install-deps test
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Checked -DVORNIX_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE interop

# The tests that search on several threads, with the 64-bit program and core under
# ThreadSanitizer: any report fails them (the 32-bit program, which it cannot check, runs as built).
TSAN_TESTS ?= Thread|threads_|TableMove
tsan:
	@scripts/install-deps test
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Checked -DVORNIX_TSAN=ON -DVORNIX_PIE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66 $(TSAN_OPTIONS)" \
	  ctest --output-on-failure -j $(JOBS) -LE interop -R '$(TSAN_TESTS)' -E 'vornix32'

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

# Programs into $(PREFIX)/games, the manual into $(PREFIX)/share/man/man6, xboard's plugin files
# and logos into $(PREFIX)/share/games/plugins, GNOME Chess's entries into $(PREFIX)/share/vornix
# (DESTDIR for staging). Then the lines that add the engine to GNOME Chess, which reads no folder
# of ours.
GNOME_ENTRIES = $(PREFIX)/share/vornix/gnome-chess-engines.conf
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)
	@echo
	@case "$(PREFIX)" in \
	  /usr|/usr/local) echo "xboard adds vornix64, vornix64 UCI, vornix32 and vornix32 UCI to its engine list when it next starts";; \
	  *) echo "xboard reads plugin files only under /usr and /usr/local: give it -fcp $(PREFIX)/games/vornix64";; \
	esac
	@echo "GNOME Chess reads ~/.config/gnome-chess/engines.conf, when it exists, in place of"
	@echo "/etc/gnome-chess/engines.conf. To add these entries to it:"
	@echo
	@sed 's/^/    /' "$(DESTDIR)$(GNOME_ENTRIES)"
	@echo
	@echo "    mkdir -p ~/.config/gnome-chess"
	@echo "    [ -e ~/.config/gnome-chess/engines.conf ] || cp /etc/gnome-chess/engines.conf ~/.config/gnome-chess/"
	@echo "    cat $(GNOME_ENTRIES) >> ~/.config/gnome-chess/engines.conf"

# Everything the last make install of $(BUILD) wrote, from its install manifest (DESTDIR as given then).
uninstall:
	@scripts/uninstall $(BUILD) "$(DESTDIR)"

# A Debian package of both programs, built with dpkg-deb, into $(BUILD)/.
deb: build
	@scripts/make-deb $(BUILD)

clean:
	rm -rf $(BUILD)
