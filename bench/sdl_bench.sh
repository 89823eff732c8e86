#!/usr/bin/env bash
# Builds and runs bench/sdl_round.cpp in an existing build (./build by default).
# Usage: bash bench/sdl_bench.sh [build-dir]   (BUFFER=512 to try another buffer size)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build}"
cmake --build "$build" --target sdl_round >/dev/null
"$build/bench/sdl_round"
