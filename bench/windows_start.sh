#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program's start under wine beside the Linux program's in a
# terminal, in the same run: the time from the start to the door's screen,
# each in tmux, five times each, the median. Under wine it is measured twice:
# warm, with the prefix's wine server and services already up (as on Windows,
# where the system is up), and cold (wine started for the run and ended after).
# usage: bench/windows_start.sh BUILD BUILD-WINDOWS
set -euo pipefail
native=$(realpath "$1")/reelix
windows_build=$(realpath "$2")
exe=$windows_build/reelix.exe
picture_exe=$windows_build/tests/windows/console_picture.exe
here=$(cd "$(dirname "$0")/.." && pwd)
wine_run=$here/scripts/wine-run.sh
work=$(mktemp -d)
sock=reelix-winstart-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cp "$here/data/sltwheel.dat" "$here/data/reelix.doc" "$work/"
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# time_to_door COMMAND CHECK: ms from starting COMMAND in a fresh tmux pane
# until CHECK succeeds.
time_to_door() {
  local start
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -f "$work/picture"
  start=$(now_ms)
  tmux -L "$sock" new-session -d -s b -x 100 -y 30 "cd '$work' && $1; sleep 60"
  until eval "$2"; do sleep 0.01; done
  echo $(($(now_ms) - start))
}
door_on_terminal() { tmux -L "$sock" capture-pane -p -t b | grep -q "or press M for more information"; }
door_in_console() { grep -q "or press M for more information" "$work/picture" 2>/dev/null; }
run_wine="REELIX_AUDIO=none REELIX_WINE_PREFIX='$work/prefix' '$wine_run' '$picture_exe' '$work/picture' '$exe'"
run_warm="REELIX_AUDIO=none WINEDEBUG=-all WINEPREFIX='$work/prefix' /usr/lib/wine/wine64 '$picture_exe' '$work/picture' '$exe'"

# A prefix made once, outside the figures.
REELIX_WINE_PREFIX=$work/prefix "$wine_run" "$exe" --version >/dev/null
linux=() warm=() cold=()
for i in 1 2 3 4 5; do
  linux+=("$(time_to_door "REELIX_AUDIO=none '$native'" door_on_terminal)")
  cold+=("$(time_to_door "$run_wine" door_in_console)")
done
# The prefix kept up by a program waiting on its input meanwhile.
mkfifo "$work/hold"
sleep 600 >"$work/hold" &
holder=$!
WINEDEBUG=-all WINEPREFIX=$work/prefix /usr/lib/wine/wine64 cmd.exe <"$work/hold" >/dev/null 2>&1 &
sleep 3
for i in 1 2 3 4 5; do
  warm+=("$(time_to_door "$run_warm" door_in_console)")
done
kill "$holder" 2>/dev/null || true
l=$(printf '%s\n' "${linux[@]}" | median)
c=$(printf '%s\n' "${cold[@]}" | median)
w=$(printf '%s\n' "${warm[@]}" | median)
echo "start to the door, median of 5 (ms): Linux terminal $l; wine, warm $w ($(awk -v a="$w" -v b="$l" 'BEGIN { printf "%.1f", a / b }') x); wine, cold $c ($(awk -v a="$c" -v b="$l" 'BEGIN { printf "%.1f", a / b }') x)"
