#!/usr/bin/env bash
# A missing and a malformed wheel file stop the game at the door: the message,
# "Hit any key to return to system", one key, exit status 255, the terminal as
# it was and the message still there to read on the shell's screen (standard
# error). The batch file written before the wheel file is read stays behind.
# A wheel file is missing where the casino folder cannot be made (the game then
# plays in the folder it was started in, and says why); a malformed one in the
# casino folder is named with that folder.
# Ctrl-C at the money prompt ends the game the same way, with status 0.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init fatal "$1" "$2"

# stops_with MESSAGE [ADVICE [FOLDER [VAR=VALUE...]]]: the game shows the
# message, waits for a key, ends, and the message (and the advice) are left on
# the shell's screen; smile.bat stays behind in FOLDER ($work unless given).
stops_with() {
  local message=$1 advice=${2:-} folder=${3:-$work}
  shift $(($# < 3 ? $# : 3))
  run_game "$@"
  wait_for "$message"
  wait_for 'Hit any key to return to system'
  # The game waits for the key, however long it takes: past its pause, it
  # still answers a resize, and it has not ended.
  key_pause
  resize_answered 80 25
  wait_for 'Hit any key to return to system'
  game_ended && fail "the game ended without waiting for a key"
  [[ $(pane_format '#{alternate_on}') == 1 ]] || fail "the message is not on the game's screen"
  keys x
  expect_status 255
  expect_restored "\"$message\""
  screen_text | grep -qF "$message" || fail "the message is not left on the terminal"
  # Long lines of advice wrap on the screen: joined again.
  [[ -z "$advice" ]] || tm capture-pane -p -J -t "$E2E_PANE" | grep -qF -- "$advice" ||
    fail "no advice: $advice"
  [[ -e "$folder/smile.bat" ]] || fail "smile.bat was not left behind in $folder"
  rm -f "$folder/smile.bat"
  keys clear Enter
  wait_gone "$message"
}

start_shell
# The casino folder's place goes through a file: it cannot be made. The advice
# names the two sample files, not everything beside them (the program too, in
# a build tree).
printf 'a file\n' >"$work/blocker"
samples=$(dirname "$bin")
stops_with 'File not found' "(cp $samples/sltwheel.dat $samples/reelix.doc .)" \
  "$work" "XDG_DATA_HOME=$work/blocker"
[[ ! -e $casino ]] || fail "a casino folder was made in spite of XDG_DATA_HOME"

# A casino folder whose wheel file has five lines: the fatal report there.
mkdir -p "$casino"
printf 'RAVEN\r\nCHERRY\r\nACORN\r\nCLOVER\r\nBELL\r\n' >"$casino/sltwheel.dat"
stops_with 'Input past end of file' "the game played in its casino folder $casino, as the folder it was started in has no sltwheel.dat" "$casino"

# Lines ended by a line feed alone are one long line: the second is missing.
printf 'RAVEN\nCHERRY\nACORN\nCLOVER\nBELL\nKETTLE\n' >"$work/sltwheel.dat"
stops_with 'Input past end of file' "sed -i 's/\$/\\r/' sltwheel.dat"

# Five lines are one too few.
printf 'RAVEN\r\nCHERRY\r\nACORN\r\nCLOVER\r\nBELL\r\n' >"$work/sltwheel.dat"
stops_with 'Input past end of file'
# Ctrl-C at the money prompt: "*Break*", the key wait, status 0.
cp "$src/data/sltwheel.dat" "$work/"
run_game
answer "$door_prompt" d "$money_prompt"
keys 12 C-c
wait_for '*Break*'
wait_for 'Hit any key to return to system'
# One empty line between the break and the prompt.
[[ $(screen_row 22) == *'? 12*Break*' ]] || fail "row 22 does not end with the break"
expect_row 23 ''
expect_row 24 'Hit any key to return to system'
key_pause
resize_answered 80 25
wait_for 'Hit any key to return to system'
game_ended && fail "Ctrl-C ended the game without waiting for a key"
keys x
expect_status 0 'after Ctrl-C at the money prompt the game'
expect_restored 'Ctrl-C at the money prompt'
echo "fatal wheel files and Ctrl-C: ok"
