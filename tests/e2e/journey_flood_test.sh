#!/usr/bin/env bash
# Keys typed in a flood while the reels spin (a burst of letters and arrow
# keys, then Enter held down) are dropped: the next coin prompt waits for a key
# of its own, and no coin goes in that the player did not give.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init flood "$1" "$2"
copy_data

start_shell
run_game
sit_down n 5
answer "$coin_prompt" Enter "$pull_prompt"
wait_for "$pull_prompt"
# The pull, then while the arm swings and the reels turn: a burst of letters,
# arrow keys and Escapes, and Enter held down (sixty repeats). All of it goes
# in one send, so it all comes while the reels still turn, however busy the
# machine is.
flood=(Enter)
for _ in {1..200}; do flood+=(x); done
for _ in {1..10}; do flood+=(Up Down Left Right Escape); done
for _ in {1..60}; do flood+=(Enter); done
keys "${flood[@]}"
wait_for 'Pays $' 30
wait_for "$coin_prompt" "$round_seconds"
# Escape comes after every key of the flood: the summary it brings, with one
# play, shows that none of them inserted a coin.
answer "$coin_prompt" Escape 'Press M to Move'
screen_text | grep -qF 'You played the slot machine  1  times' ||
  fail "the summary does not count one play: a key of the flood inserted a coin"
keys e
expect_status 0
echo "flood of keys during a spin: ok"
