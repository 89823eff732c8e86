#!/usr/bin/env bash
# Builds and runs bench/sdl_round.cpp in an existing build (./build by default).
# Usage: bash bench/sdl_bench.sh [build-dir]   (BUFFER=512 to try another buffer size)
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
cmake --build "$build" --target sdl_round >/dev/null
"$build/bench/sdl_round"
