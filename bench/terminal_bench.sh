#!/usr/bin/env bash
# Figures for the terminal host: bytes per frame against ncursesw, CPU while
# waiting for a key, bytes per change and key latency on a pseudo-terminal.
# Usage: bench/terminal_bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target terminal_demo terminal_wait_bench terminal_bytes_bench \
  colour_bytes_bench -j 6 >/dev/null
echo "== bytes per frame, our writer against ncursesw"
for term in xterm-256color tmux-256color linux; do
  "$build/terminal_bytes_bench" "$term"
done
echo
echo "== 24-bit colour against the 16 colours, the same spins"
"$build/bench/colour_bytes_bench" 50 "$(dirname "$0")/../data/sltwheel.dat"
echo
echo "== the demo program on a pseudo-terminal (TERM=xterm-256color)"
"$build/terminal_wait_bench" "$build/terminal_demo" 10
