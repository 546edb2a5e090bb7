# The set-up commands of the project (run as root on a fresh Debian 12; the
# scripts ./play and ./test install make first and then call these):
#   make play   installs what playing needs, builds the program and its data
#               (a Release build, no tests), plays the show
#   make test   installs everything, builds everything, runs every test
#   make release  builds the program and the tools as a Release build
#   make fuzz / make sanitize / make soak: see scripts/fuzz.sh, sanitize.sh, soak.sh
#   make install [PREFIX=/usr/local] [DESTDIR=...]   installs the build
#   make deb    builds the Debian package into $(BUILD)/package/
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
# Switches for the program that "make play" starts, e.g. ARGS="-windowed -debug".
ARGS ?=

.PHONY: all deps deps-play configure configure-play build test release play installable install deb fuzz sanitize soak clean

all: build

deps:
	@./scripts/install-deps.sh

deps-play:
	@./scripts/install-deps.sh play

# The developers' configuration: tests and benchmarks, warnings as errors. A
# tree that ./play configured (Release, no tests) is configured again this way.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || ! grep -q '^VARLINGS_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt; then \
		cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLINGS_WERROR=ON \
			-DVARLINGS_TESTS=ON -DVARLINGS_BENCH=ON $(CMAKE_FLAGS); fi

# What a viewer needs: a Release build without tests or benchmarks (their
# libraries are not installed for it). A tree configured before is kept as it is.
configure-play: deps-play
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DVARLINGS_TESTS=OFF -DVARLINGS_BENCH=OFF $(CMAKE_FLAGS); fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@./scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The Release configuration of the program and the tools, warnings as errors,
# as a viewer would build it (CI runs this after the tests).
release: deps
	@cmake -S . -B $(BUILD)-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARLINGS_WERROR=ON \
		-DVARLINGS_TESTS=OFF -DVARLINGS_BENCH=OFF $(CMAKE_FLAGS)
	@cmake --build $(BUILD)-release -j $(JOBS) --target varlings varlings-data ifeview zpack ztx varlings-base

# Builds only the program and its data (target varlings-play), then plays.
play: configure-play
	@cmake --build $(BUILD) -j $(JOBS) --target varlings-play
	@./scripts/play.sh $(BUILD) $(ARGS)

# Both build only what is installed (no tests, no benchmarks).
installable: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varlings-installable

# Installed programs are stripped of their debugging information.
install: installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

deb: installable
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/package/*.deb

# Every fuzz target for FUZZ_TIME seconds each (default 180), one after another.
fuzz: deps
	@./scripts/fuzz.sh

# The suite and a whole-show capture under ASan/UBSan, the sound under TSan.
sanitize: deps
	@./scripts/sanitize.sh

# Long runs kept out of the tests (about 15 minutes): v3d --watch through
# 500 file changes and the show played three times in one process, with
# resident memory compared at the end.
soak: build
	@./scripts/with-display.sh ./scripts/soak.sh

clean:
	rm -rf $(BUILD) $(BUILD)-release
