#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program in a console under wine, in a terminal (tmux), played
# as a player would: the door, a nickel machine, $5, the keyboard, a round,
# Escape, E. The screen is read through the console's cell calls
# (console_picture, which starts the game in its console). Started from an
# empty folder, the game plays in its casino folder under %LOCALAPPDATA%, made
# with the samples that stand beside the program; it ends with status 0, the
# player's own screen comes back as it was, and no attribute ever has the
# console's bright-background bit (blinking is drawn by the game). Then Ctrl-C
# at the money prompt is the game's Break: "*Break*", a key, status 0.
# Skipped (status 77) where wine is missing.
# Arguments: scripts/wine-run.sh, reelix.exe, console_picture.exe, the source directory.
set -euo pipefail
wine_run=$(realpath "$1")
exe=$(realpath "$2")
picture_exe=$(realpath "$3")
source "$4/tests/e2e/lib.sh"
e2e_init wincon "$exe" "$4"
[[ -x /usr/lib/wine/wine64 ]] || { echo "SKIP: no wine"; exit 77; }
export REELIX_WINE_PREFIX=$work/prefix REELIX_AUDIO=none REELIX_SPEECH=
picture=$work/picture
mkdir -p "$work/empty"

# start_game: the game in the pane (console_picture writes a line of the
# player's own in the console first).
starts=0
start_game() {
  rm -f "$picture" "$work/status"
  # A tmux server of its own for each start: the last one may still be ending.
  tm kill-server 2>/dev/null || true
  starts=$((starts + 1))
  sock=reelix-wincon-$$-$starts
  tm new-session -d -s game -x 100 -y 30 \
    "cd '$work/empty' && '$wine_run' '$picture_exe' '$picture' '$exe'; echo \$? >'$work/status'; sleep 600"
}
picture_text() { head -25 "$picture" 2>/dev/null; }
picture_shows() { picture_text | grep -qF -- "$1"; }
wait_picture() {
  wait_until 60 picture_shows "$1" ||
    fail "the console never showed: $1 (it shows: $(picture_text | grep -v '^ *$' | head -5))"
}
status_is() { [[ -s $work/status ]] && [[ $(cat "$work/status") == "$1" ]]; }

start_game
wait_picture "Welcome to my favorite casino"
keys n
wait_picture "how much money did you bring"
keys 5 Enter
wait_picture "Press #1 for keyboard or #2 for joystick"
# The cabinet's glyphs come through the cell calls as drawn.
picture_shows "██ ║" || fail "the cabinet's box glyphs are not there: $(picture_text | sed -n 4,6p)"
keys 1
wait_picture "Press Enter to insert coin or ESC to cash out"
keys Enter
wait_picture "Press Enter to pull the arm"
keys Enter
wait_picture "Pays \$"
wait_picture "Press Enter to insert coin or ESC to cash out"
keys Escape
wait_picture "You played the slot machine  1  times"
# Blinking is the game's: no cell has the console's bright-background bit.
if tail -25 "$picture" | fold -w2 | grep -q '^[89a-f]'; then
  fail "a cell has the bright-background bit: $(tail -25 "$picture" | fold -w2 | grep '^[89a-f]' | head -3)"
fi
keys e
wait_until 30 test -s "$work/status" || fail "the game did not end after E"
status_is 0 || fail "status $(cat "$work/status") after E, not 0"
# The player's screen is back as it was: their line, none of the game's.
picture_shows "the player was here" || fail "the player's screen did not come back: $(picture_text | head -3)"
! picture_shows "Press M to Move" || fail "the game's screen stayed"
local_app=$(find "$work/prefix/drive_c/users" -maxdepth 4 -type d -path '*/AppData/Local' | head -1)
[[ -f $local_app/Reelix/sltwheel.dat && -f $local_app/Reelix/reelix.doc ]] ||
  fail "no casino folder with the samples under %LOCALAPPDATA%"
[[ ! -e $work/empty/smile.bat && ! -e $work/empty/sltwheel.dat ]] ||
  fail "the game wrote in the folder it was started in"

# Ctrl-C at the money prompt is the game's Break.
start_game
wait_picture "Welcome to my favorite casino"
keys q
wait_picture "how much money did you bring"
keys C-c
wait_picture "*Break*"
wait_picture "Hit any key to return to system"
# The game's own pause before it takes the key.
key_pause
keys x
wait_until 30 test -s "$work/status" || fail "the game did not end after the Break"
status_is 0 || fail "status $(cat "$work/status") after the Break, not 0"
echo "PASS"
