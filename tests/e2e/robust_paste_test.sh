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
# Once the paste is read, the few keys kept are answered, then a key sent
# after them in its turn, and the game falls quiet: nothing more is written to
# the terminal (no bell, no redraw). Quiet is a stretch of time: the script
# watches the game's writes for two seconds.
answer "$door_prompt" n "$money_prompt"
written() { awk '/^wchar/ {print $2}' "/proc/$(game_pid)/io"; }
before=$(written)
wrote_more() { (($(written) != before)); }
wait_until 2 wrote_more && fail "the game still answers the paste after it ended"
keys 1 Enter
answer "$device_prompt" 1 "$coin_prompt"
# The most memory the game ever held, the paste and the door's answers after
# it included.
peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$(game_pid)/status")
((peak_kb < 100 * 1024)) || fail "the paste grew the game to $((peak_kb / 1024)) MB"
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'after a 30 MB paste the game'
expect_restored 'a 30 MB paste'
echo "paste: ok (peak $((peak_kb / 1024)) MB)"
