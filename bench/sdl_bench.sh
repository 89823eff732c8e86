#!/usr/bin/env bash
# Builds and runs bench/sdl_round.cpp against an existing build in ./build.
# Usage: bash bench/sdl_bench.sh [build-dir]   (BUFFER=512 to try another buffer size)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
out="$build/sdl_round"
g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -I"$src/src" -I"$src/tests" "$src/bench/sdl_round.cpp" \
  "$src/tests/support/edge_finder.cpp" -o "$out" \
  "$build/src/libreelix_sdl.a" "$build/src/libreelix_headless.a" "$build/src/libreelix_core.a" \
  $(pkg-config --cflags --libs sdl2) -ldl -lpthread
"$out"
