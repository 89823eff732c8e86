#!/usr/bin/env bash
# The game in its own window under Xvfb, played as a player would with
# xdotool: the door, a quarter machine, $5, the keyboard, a round, Escape, E.
# What the window shows is read from screenshots, its cells read back from its
# pixels. At each stop the window shows exactly the pixel screen's drawing of
# those cells, scaled as the window shows it, and at the door and the coin
# prompt the cells are the headless host's after the same keys (but for the
# reels, which the clock sets). Started from an empty folder, the game plays in the casino
# folder, made on first use with the samples; it ends with status 0. Then the
# display goes away under a second game (its client killed): that game ends as
# on a hang-up, with a note and its speech command ended. A video driver that
# shows nothing is refused at once. Skipped (status 77) only when Xvfb cannot
# start.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init window "$1" "$2"
check=$(dirname "$bin")/window_picture_check
[[ -x $check ]] || fail "no $check"

for tool in xdotool import; do
  command -v "$tool" >/dev/null || fail "no $tool (scripts/setup-deps.sh test installs it)"
done
# A video driver that draws nowhere would leave the player facing nothing.
for driver in dummy offscreen evdev; do
  status=0
  SDL_VIDEODRIVER=$driver REELIX_AUDIO=none REELIX_SPEECH= timeout 10 "$bin" --window \
    >/dev/null 2>"$work/err.txt" || status=$?
  ((status == 1)) || fail "SDL_VIDEODRIVER=$driver: status $status, not 1: $(cat "$work/err.txt")"
  grep -q "shows no window" "$work/err.txt" ||
    fail "SDL_VIDEODRIVER=$driver: no note saying why: $(cat "$work/err.txt")"
done

if ! command -v Xvfb >/dev/null; then
  # CI installs it: there a missing Xvfb is a fault of the set-up.
  [[ -z ${CI:-} ]] || fail "no Xvfb under CI"
  echo "SKIP: no Xvfb"
  exit 77
fi
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
wait_until 10 test -s "$work/display" || true
if [[ ! -s "$work/display" ]]; then
  kill "$xvfb" 2>/dev/null || true
  echo "SKIP: Xvfb did not start: $(tail -1 "$work/xvfb.log")"
  exit 77
fi
export DISPLAY=:$(head -1 "$work/display")
trap 'kill $game 2>/dev/null || true; kill $xvfb 2>/dev/null || true; e2e_cleanup' EXIT

mkdir -p "$work/home" "$work/empty"
export HOME=$work/home XDG_DATA_HOME=$work/data REELIX_AUDIO=none REELIX_SPEECH=
casino=$XDG_DATA_HOME/reelix
mkdir -p "$XDG_DATA_HOME"
cd "$work/empty"
"$bin" --window >"$work/out.txt" 2>"$work/err.txt" &
game=$!

window=
window_found() { window=$(xdotool search --name '^Reelix$' 2>/dev/null | head -1) && [[ -n $window ]]; }
wait_until 10 window_found || true
[[ -n $window ]] || fail "no window: $(cat "$work/err.txt")"
# The task bar shows the game's icon: the 64-pixel one of the desktop menu,
# pixel for pixel (X has them as numbers 0xAARRGGBB).
if command -v xprop >/dev/null 2>&1; then
  icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON)
  [[ $icon == "_NET_WM_ICON = 64, 64, "* ]] || fail "the window has no 64-pixel icon: ${icon:0:80}"
  want=$(convert "$(dirname "$bin")/icons/64x64/reelix.png" -depth 8 rgba:- | od -An -tu1 -v |
    awk '{ for (i = 1; i <= NF; ++i) b[n++] = $i }
         END { for (i = 0; i < n; i += 4) printf ", %u", b[i+3]*16777216 + b[i]*65536 + b[i+1]*256 + b[i+2] }')
  [[ $icon == "_NET_WM_ICON = 64, 64$want" ]] || fail "the window's icon is not the menu's"
fi

cells_text() { shot && "$check" text "$work/shot.rgb" 1600 1200 "$place" 2>/dev/null; }
# wait_cells TEXT: until the window shows a screen with the text.
cells_show() { cells_text | grep -F -- "$1" >/dev/null; }
wait_cells() {
  wait_until 20 cells_show "$1" ||
    fail "the window never showed: $1 (it shows: $(cells_text | grep -v '^ *$' | head -5))"
}
press() { xdotool key --window "$window" "$@"; }
typed() { xdotool type --window "$window" "$1"; }
money() {
  typed 5
  press Return
}
# same_picture WHAT [KEYS SKIP]: a screenshot of the window shows the drawing
# of its cells exactly, and, with KEYS, the cells are the headless host's after
# those keys but for the rows in SKIP; a shot taken while the window was being
# drawn is taken again.
shot_shows_cells() {
  shot || return 1
  "$check" compare "$work/shot.rgb" 1600 1200 "$place" 2>"$work/check.txt" || return 1
  [[ $# == 0 ]] ||
    "$check" reference "$casino/sltwheel.dat" "$1" "$2" "$work/shot.rgb" 1600 1200 "$place" \
      2>"$work/check.txt"
}
same_picture() {
  local what=$1
  shift
  : >"$work/check.txt"
  wait_until 5 shot_shows_cells "$@" ||
    fail "$what: the window does not show its cells: $(cat "$work/check.txt")"
  echo "$what: the window shows the cells (x,y,w,h: $place)"
}

wait_cells "Welcome to my favorite casino"
wait_cells "or press M for more information"
same_picture "the door" '' -
cells_answer "or press M for more information" "how much money did you bring" typed q
cells_answer "how much money did you bring" "Press #1 for keyboard" money
cells_answer "Press #1 for keyboard" "Press Enter to insert coin" typed 1
# The reels stop where the clock sets them: rows 5, 7 and 9 show them.
same_picture "the coin prompt" 'q5\r1' 5,7,9
cells_answer "Press Enter to insert coin" "Press Enter to pull the arm" press Return
cells_answer "Press Enter to pull the arm" "Press Enter to insert coin" press Return
same_picture "after a round"
cells_answer "Press Enter to insert coin" "Press M to Move to a differant slot machine" press Escape
same_picture "the summary"
# E ends the game at once: the window may be gone before xdotool has sent the
# rest of the key (its release), which xdotool reports as an X error.
typed E 2>/dev/null || true

game_gone() { ! kill -0 "$game" 2>/dev/null; }
for ((round = 0; round < 6; ++round)); do
  wait_until 3 game_gone && break
  typed E 2>/dev/null || true
done
status=0
wait "$game" || status=$?
((status == 0)) || fail "the game ended with status $status: $(cat "$work/err.txt")"
[[ ! -e "$work/empty/sltwheel.dat" && ! -e "$work/empty/smile.bat" ]] ||
  fail "the game wrote into the folder it was started in"
cmp -s "$casino/sltwheel.dat" "$src/data/sltwheel.dat" || fail "no sample wheel file in $casino"
cmp -s "$casino/reelix.doc" "$src/data/reelix.doc" || fail "no sample help document in $casino"
[[ ! -e "$casino/smile.bat" ]] || fail "smile.bat was left in $casino"

# Another X client destroys the window (xdotool windowclose): the game ends as
# a closed window ends it, status 129, with its notes on standard error.
REELIX_VOLUME=loud "$bin" --window >"$work/out.txt" 2>"$work/err.txt" &
game=$!
window=
wait_until 10 window_found || true
[[ -n $window ]] || fail "no window to destroy: $(cat "$work/err.txt")"
wait_cells "or press M for more information"
xdotool windowclose "$window"
wait_until 10 game_gone || true
status=0
wait "$game" || status=$?
((status == 129)) || fail "a destroyed window ended the game with status $status: $(cat "$work/err.txt")"
grep -q "REELIX_VOLUME" "$work/err.txt" || fail "no notes after a destroyed window: $(cat "$work/err.txt")"
grep -q 'BadWindow' "$work/err.txt" && fail "Xlib's error reached standard error: $(cat "$work/err.txt")"

# The display goes away under the game (xdotool kills its client, as when the
# X server ends): the game ends as a hang-up ends it, with a note, and the
# speech command it started (one that never ends by itself) is ended too.
printf '#!/bin/sh\necho $$ >%q\nexec sleep 600\n' "$work/speech.pid" >"$work/speaker"
chmod +x "$work/speaker"
REELIX_SPEECH="command:$work/speaker" "$bin" --window >"$work/out.txt" 2>"$work/err.txt" &
game=$!
window=
wait_until 10 window_found || true
[[ -n $window ]] || fail "no second window: $(cat "$work/err.txt")"
wait_cells "or press M for more information"
[[ -s $work/speech.pid ]] || fail "the speech command did not start: $(cat "$work/err.txt")"
xdotool windowkill "$window"
wait_until 10 game_gone || true
status=0
wait "$game" || status=$?
((status == 129)) || fail "a lost display ended the game with status $status: $(cat "$work/err.txt")"
grep -q "lost the connection to its display" "$work/err.txt" ||
  fail "no note about the lost display: $(cat "$work/err.txt")"
speech=$(cat "$work/speech.pid")
speech_gone() { ! kill -0 "$speech" 2>/dev/null; }
wait_until 5 speech_gone || true
if kill -0 "$speech" 2>/dev/null; then
  kill "$speech"
  fail "the speech command outlived the game"
fi
echo "window: ok"
