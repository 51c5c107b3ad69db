# Cadenzo: build, test, run and install.
#   make run    build the program, the tool and the help file (release) and start it in $(DIR)
#   make test   install what is missing, build under the sanitizers, run every test
#   make fuzz   build the fuzz targets with clang and run each for $(FUZZ_SECONDS) s

BUILD   ?= build
RUNBUILD ?= build-run
BENCH   ?= build-bench
FUZZ    ?= build-fuzz
FUZZ_SECONDS ?= 60
DIR     ?= $(HOME)/Cadenzo
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)

# Debian packages the build, the tests and the benchmarks need.
PACKAGES = cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libncurses-dev libsqlite3-dev tmux locales clang-format \
           clang libclang-rt-14-dev \
           libtag1-dev groff-base

.PHONY: all deps configure build test run bench fuzz install format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:" $$missing; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages (install them as root):" $$missing; exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCADENZO_SANITIZE=ON

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# A release build of its own with only what the program needs: no sanitizers,
# no tests. The program creates $(DIR) when it is missing.
$(RUNBUILD)/build.ninja:
	cmake -S . -B $(RUNBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCADENZO_TESTS=OFF

run: deps $(RUNBUILD)/build.ninja
	cmake --build $(RUNBUILD) -j $(JOBS) --target cadenzo cadenzo-tool cadenzo_help
	@exec "$(abspath $(RUNBUILD))/bin/cadenzo" -- "$(DIR)"

bench: deps
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCADENZO_TESTS=OFF -DCADENZO_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS)
	@for b in $(BENCH)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

fuzz: deps
	sh tests/fuzz/fuzz_build.sh "$(CURDIR)" $(FUZZ) $(JOBS)
	@status=0; for src in tests/fuzz/*_fuzz.cpp; do \
	  t=$$(basename $$src _fuzz.cpp); \
	  if [ ! -x $(FUZZ)/bin/$${t}_fuzz ]; then echo "$$t: not part of this tree yet"; continue; fi; \
	  sh tests/fuzz/fuzz_run.sh $(FUZZ)/bin/$${t}_fuzz tests/fuzz/corpus/$$t $(FUZZ_SECONDS) \
	    $(FUZZ)/findings || status=1; \
	done; exit $$status

install: deps
	cmake -S . -B build-install -G Ninja -DCMAKE_BUILD_TYPE=Release -DCADENZO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build-install -j $(JOBS)
	cmake --install build-install

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(RUNBUILD) $(BENCH) $(FUZZ) build-install
