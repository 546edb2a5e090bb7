# The set-up commands of the project (run as root on a fresh Debian 12; the
# scripts ./play and ./test install make first and then call these):
#   make play   installs, builds, plays the show
#   make test   installs, builds, runs every test
#   make fuzz / make sanitize: see scripts/fuzz.sh and scripts/sanitize.sh
#   make install [PREFIX=/usr/local] [DESTDIR=...]   installs the build
#   make deb    builds the Debian package into $(BUILD)/package/
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
# Switches for the program that "make play" starts, e.g. ARGS="-windowed -debug".
ARGS ?=

.PHONY: all deps configure build test play install deb fuzz sanitize clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@./scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

play: build
	@./scripts/play.sh $(BUILD) $(ARGS)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: build
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/package/*.deb

# Every fuzz target for FUZZ_TIME seconds each (default 180), one after another.
fuzz: deps
	@./scripts/fuzz.sh

# The suite and a whole-show capture under ASan/UBSan, the sound under TSan.
sanitize: deps
	@./scripts/sanitize.sh

clean:
	rm -rf $(BUILD)
