#!/usr/bin/env bash
# The joystick chosen with no joystick attached: the stick reads 0, so both
# thresholds are 0; a key still inserts the coin, the pull counts at its first
# reading, and the round plays through to the next coin prompt.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init joystick "$1" "$2"
copy_data

start_shell
run_game
sit_down n 1 2
screen_text | grep -qF "$device_prompt" && fail "the device prompt was not erased"
answer "$stick_coin_prompt" Enter
# No key is needed for the pull: the reels spin and the result shows.
wait_for 'Pays $' 30
wait_for "$stick_coin_prompt" "$round_seconds"
# One coin taken, the payout added.
expect_paid 95
answer "$stick_coin_prompt" Escape 'Press E to Exit the casino'
screen_text | grep -qF 'You played the slot machine  1  times' || fail "the summary does not count 1 play"
keys E
expect_status 0
expect_restored 'E'
echo "joystick without a joystick: ok"
