#!/usr/bin/env bash
# A paste of 30 MB at the door: the keys beyond what the keyboard holds are
# dropped, so the game's memory stays small and the bells for the wrong keys
# stop with the paste; afterwards the door takes keys as always.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init paste "$1" "$2"
copy_data
start_shell

run_game
wait_for "$door_prompt"
head -c $((30 * 1024 * 1024)) /dev/zero | tr '\0' x >"$work/paste.txt"
tm load-buffer "$work/paste.txt"
tm paste-buffer -t "$E2E_PANE"
# The paste is through when the terminal has nothing left for the game.
paste_read() { (($(awk '/^rchar/ {print $2}' "/proc/$(game_pid)/io") >= 30 * 1024 * 1024)); }
wait_until 60 paste_read || fail "the game did not read the paste"
sleep 1
peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$(game_pid)/status")
((peak_kb < 100 * 1024)) || fail "the paste grew the game to $((peak_kb / 1024)) MB"
# Once the paste is read, the few keys kept are answered and the game falls
# quiet: nothing more is written to the terminal (no bell, no redraw).
written() { awk '/^wchar/ {print $2}' "/proc/$(game_pid)/io"; }
before=$(written)
sleep 2
(($(written) == before)) || fail "the game still answers the paste 3 s after it ended"
sit_down n 1
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'after a 30 MB paste the game'
expect_restored 'a 30 MB paste'
echo "paste: ok (peak $((peak_kb / 1024)) MB)"
