# SPDX-License-Identifier: GPL-2.0-or-later
# Thin wrapper around CMake: `make play` and `make test` are the two set-up commands.
# The build's own output stays short: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
# Seconds each fuzz target runs for.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = wheel_lines line_input key_decoder recording

.PHONY: all deps test-deps configure build play test clean format fuzz sanitize

all: build

deps:
	@bash scripts/setup-deps.sh build

test-deps:
	@bash scripts/setup-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game itself: no tests, tools or benchmarks are built for playing.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target reelix
	@cd $(BUILD) && ./reelix

test: test-deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DREELIX_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The browser build: the page, its script, the .wasm, the casino's files and
# the rest of the site in $(WEB_BUILD)/site/, static files for any web server;
# web-serve serves that folder (and nothing else of the build) here.
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
# Debian's emscripten finds its optimiser's acorn there.
export NODE_PATH ?= /usr/share/nodejs
.PHONY: web web-serve
web:
	@bash scripts/setup-deps.sh web
	@emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WEB_BUILD) -j $(JOBS)

# The browser build's figures (bench/web_figures.mjs) in chromium and
# firefox-esr: the door's first frame, the whole tab's CPU at rest, tone onset,
# sizes and what Asyncify costs, each beside its peer (bench/web_peer/: the
# pages, and a minimal emscripten program built here as its field builds one).
# BENCH_FLAGS=--quick for a short run.
WEB_PEER = $(WEB_BUILD)/bench/web_peer
.PHONY: web-bench
web-bench: web
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target web_bench_programs >/dev/null
	@mkdir -p $(WEB_PEER)
	@cp bench/web_peer/*.html $(WEB_PEER)/
	@emcc -O3 -Wall -Wextra -sENVIRONMENT=web bench/web_peer/first_frame.c -o $(WEB_PEER)/first_frame.js \
	  --preload-file data/sltwheel.dat@/casino/sltwheel.dat --preload-file data/reelix.doc@/casino/reelix.doc
	@node bench/web_figures.mjs $(WEB_BUILD) $(BENCH_FLAGS)

web-serve: web
	@echo "Serving $(WEB_BUILD)/site on http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops)"
	@node tools/serve/web_serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The libFuzzer targets (clang), each for FUZZ_SECONDS, from the seeds in
# tests/fuzz/corpus; what they find is kept in $(FUZZ_BUILD)/corpus.
fuzz: deps
	@bash scripts/setup-deps.sh fuzz
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (apt-get install clang)" >&2; exit 1; }
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DREELIX_FUZZ=ON -DREELIX_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzz)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/crashes; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  if ! $(FUZZ_BUILD)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	      -max_len=4096 -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- \
	      $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t >$(FUZZ_BUILD)/$$t.log 2>&1; then \
	    tail -n 60 $(FUZZ_BUILD)/$$t.log >&2; echo "fuzz target $$t failed" >&2; exit 1; \
	  fi; \
	  tail -n 1 $(FUZZ_BUILD)/$$t.log; \
	done

# The unit and headless tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
# The tests that drive the system's libspeechd run apart: its leaks are
# suppressed, which needs full stacks through a library built without frame pointers.
SYSTEM_SPEECH_TESTS = ^(SpeechSmoke|PrivateSpeechd|SlowVoice)\.
sanitize: test-deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELIX_SANITIZE=ON \
	  -DREELIX_TESTS=ON -DREELIX_WEB_TESTS=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 REELIX_SOAK_ROUNDS=2000 \
	  ctest --output-on-failure -j $(JOBS) -E '^e2e\.|$(SYSTEM_SPEECH_TESTS)'
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -R '$(SYSTEM_SPEECH_TESTS)'

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD) $(WEB_BUILD)

# The Debian package of debian/, built by dpkg-buildpackage from a copy of the
# source tree in $(PACKAGE_BUILD)/ (scripts/package.sh), which also holds the
# .deb. It names who built it: MAINTAINER="Name <address>", else DEBFULLNAME
# and DEBEMAIL, else git's user.name and user.email.
PACKAGE_BUILD ?= build-package
MAINTAINER ?=
.PHONY: package
package:
	@bash scripts/setup-deps.sh package
	@JOBS=$(JOBS) bash scripts/package.sh $(PACKAGE_BUILD) "$(MAINTAINER)"

# Measures the built game and its hosts and prints the table of figures
# (doc/performance.md says what each one means). BENCH_FLAGS=--quick for a short run.
.PHONY: bench
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target bench_programs >/dev/null
	@python3 bench/bench.py $(BUILD) --json $(BUILD)/bench/results.json $(BENCH_FLAGS)

# Redraws the README's pictures: the text one in README.md, the colour one and
# the animated round in doc/.
.PHONY: pictures
pictures: build
	@$(BUILD)/screen_picture data/sltwheel.dat README.md
	@$(BUILD)/screen_picture data/sltwheel.dat --png doc/cabinet.png
	@$(BUILD)/screen_picture data/sltwheel.dat --spin doc/spin.png

# The Windows build, cross-compiled with mingw-w64 (cmake/mingw-w64-x86_64.cmake):
# reelix.exe beside SDL2.dll (built once from Debian's libsdl2 source package),
# the zip and the installer in $(WINDOWS_BUILD). test-windows runs its tests under
# wine: the portable rooms' unit and headless tests, the Windows pieces, a visit
# in a console and one in a window, the installer installed and removed.
WINDOWS_BUILD ?= build-windows
.PHONY: windows test-windows
windows:
	@bash scripts/setup-deps.sh windows
	@cmake -S . -B $(WINDOWS_BUILD) --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows
	@cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)
