#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program in its own window under wine and Xvfb, played as a
# player would with xdotool: the door, a quarter machine, $5, the keyboard, a
# round, Escape, E; the cells the window shows are read back from screenshots
# at each stop (window_picture_check, run under wine in the game's prefix). It
# ends with status 0. Skipped (status 77) where wine or Xvfb is missing.
# Arguments: scripts/wine-run.sh, reelix.exe, window_picture_check.exe, the
# source directory.
set -euo pipefail
wine_run=$(realpath "$1")
exe=$(realpath "$2")
check=$(realpath "$3")
source "$4/tests/e2e/lib.sh"
e2e_init winwindow "$exe" "$4"
[[ -x /usr/lib/wine/wine64 ]] || { echo "SKIP: no wine"; exit 77; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: no Xvfb or xdotool"; exit 77; }
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
wait_until 10 test -s "$work/display" || { kill "$xvfb"; echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -1 "$work/display")
trap 'kill $game 2>/dev/null || true; kill $xvfb 2>/dev/null || true; e2e_cleanup' EXIT

export REELIX_AUDIO=none REELIX_SPEECH= REELIX_WINE_PREFIX=$work/prefix
mkdir -p "$work/casino"
cp "$(dirname "$exe")/sltwheel.dat" "$(dirname "$exe")/reelix.doc" "$work/casino/"
cd "$work/casino"
# The prefix is made before the game starts, so that the checker can share it.
"$wine_run" "$check" >/dev/null 2>&1 || true
"$wine_run" "$exe" --window >"$work/out.txt" 2>"$work/err.txt" &
game=$!

window=
window_found() { window=$(xdotool search --name '^Reelix$' 2>/dev/null | head -1) && [[ -n $window ]]; }
wait_until 60 window_found || fail "no window: $(cat "$work/err.txt")"
# The checker runs beside the game, in its prefix, while the game keeps it up.
cells_text() {
  shot && WINEPREFIX=$REELIX_WINE_PREFIX WINEDEBUG=-all /usr/lib/wine/wine64 "$check" text \
    "$work/shot.rgb" 1600 1200 "$place" 2>/dev/null | tr -d '\r'
}
cells_show() { cells_text | grep -F -- "$1" >/dev/null; }
wait_cells() {
  wait_until 30 cells_show "$1" ||
    fail "the window never showed: $1 (it shows: $(cells_text | grep -v '^ *$' | head -5))"
}
focus() { xdotool windowfocus --sync "$window" 2>/dev/null || true; }
press() { focus; xdotool key "$@"; }
typed() { focus; xdotool type "$1"; }
money() {
  typed 5
  press Return
}

wait_cells "Welcome to my favorite casino"
cells_answer "or press M for more information" "how much money did you bring" typed q
cells_answer "how much money did you bring" "Press #1 for keyboard" money
cells_answer "Press #1 for keyboard" "Press Enter to insert coin" typed 1
cells_answer "Press Enter to insert coin" "Press Enter to pull the arm" press Return
cells_answer "Press Enter to pull the arm" "Press Enter to insert coin" press Return
cells_answer "Press Enter to insert coin" "Press M to Move to a differant slot machine" press Escape
typed E 2>/dev/null || true
game_gone() { ! kill -0 "$game" 2>/dev/null; }
wait_until 30 game_gone || fail "the game did not end after E"
status=0
wait "$game" || status=$?
((status == 0)) || fail "status $status after E, not 0: $(cat "$work/err.txt")"
echo "PASS"
