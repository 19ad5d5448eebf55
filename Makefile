# The user's door. CMake does the building underneath, into build/.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX  ?= /usr/local
DESTDIR ?=

.PHONY: all build run test bench install clean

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

test:
	@scripts/install-deps test
	@$(MAKE) --no-print-directory build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	@$(MAKE) --no-print-directory build
	@scripts/bench $(BUILD)

# Programs into $(PREFIX)/games, the manual into $(PREFIX)/share/man/man6 (DESTDIR for staging).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
