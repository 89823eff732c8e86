#!/usr/bin/env bash
# One whole visit of the built game in a real terminal (tmux, 80x25): the door,
# a nickel machine, the money, the keyboard, a few rounds, Escape, the summary,
# E; then exit status 0 and the shell's own screen back.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init visit "$1" "$2"

# The shipped help document is plain text no wider than 79 columns.
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$src/data/reelix.doc"; then
  fail "reelix.doc holds characters that are not plain text"
fi
wide=$(awk 'length($0) > 79 { print FNR }' "$src/data/reelix.doc")
[[ -z "$wide" ]] || fail "reelix.doc lines wider than 79 columns: $wide"

copy_data
start_shell
keys 'echo SHELL-BEFORE-REELIX' Enter
wait_for 'SHELL-BEFORE-REELIX'
run_game

wait_for 'Welcome to my favorite casino.'
wait_for "$door_prompt"
screen_text | grep -qF '  2 to 1 for a CHERRY  in the left window' ||
  fail "the pay table does not show the shipped names"
sit_down n 5
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for 'You now have $   5.00'

for round in 1 2 3; do
  play_round
done

answer "$coin_prompt" Escape
wait_for 'You chose to play a nickel slot machine.'
wait_for 'You played the slot machine  3  times'
wait_for 'Press E to Exit the casino'
keys E
expect_status 0
expect_restored 'E'
# The shell's own screen is back: what it showed before, none of the game.
final=$(screen_text)
if ! grep -qF 'SHELL-BEFORE-REELIX' <<<"$final" || grep -qF 'Press E to Exit' <<<"$final"; then
  fail "the shell's screen did not come back"
fi
# The batch file of the entrance is gone.
[[ ! -e "$work/smile.bat" ]] || fail "smile.bat was left behind"
echo "a whole visit: ok"
