# The set-up commands of the project (run as root on a fresh Debian 12; the
# scripts ./play and ./test install make first and then call these):
#   make play   installs, builds, plays the show
#   make test   installs, builds, runs every test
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

.PHONY: all deps configure build test release play installable install deb fuzz sanitize soak clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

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

play: build
	@./scripts/play.sh $(BUILD) $(ARGS)

# Both build only what is installed (no tests, no benchmarks).
installable: configure
	@cmake --build $(BUILD) -j $(JOBS) --target varlings-installable

install: installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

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
