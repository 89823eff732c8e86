# Thin wrapper around CMake: `make play` and `make test` are the two set-up commands.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build play test clean format

all: build

deps:
	@bash scripts/setup-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@cd $(BUILD) && ./reelix

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD)

# A Debian package of the game for the prefix /usr, built with CPack.
PACKAGE_BUILD ?= build-package
.PHONY: package
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DREELIX_TESTS=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

# Measures the built game and its hosts and prints the table of figures
# (doc/performance.md says what each one means). BENCH_FLAGS=--quick for a short run.
.PHONY: bench
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target bench_programs >/dev/null
	@python3 bench/bench.py $(BUILD) --json $(BUILD)/bench/results.json $(BENCH_FLAGS)
