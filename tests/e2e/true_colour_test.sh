#!/usr/bin/env bash
# Colours in tmux: where the terminal says it takes 24-bit colour (COLORTERM),
# the cabinet is drawn in the VGA's own values and no indexed colour is sent;
# REELIX_COLOURS=terminal keeps the terminal's 16 colours.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init truecolour "$1" "$2"
copy_data
cd "$work"

indexed=$'\x1b\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;5|48;5)[;m]'
rgb=$'\x1b\\[([0-9;]*;)?[34]8;2;'
start_shell

run_game COLORTERM=truecolor
sit_down n 5
# The green wall, the light blue frame, the plate's red and the white arm.
wants=('38;2;0;170;0' '38;2;85;85;255' '48;2;170;0;0' '38;2;255;255;255')
cabinet_drawn() {
  local want
  capture=$(screen_colours)
  for want in "${wants[@]}"; do grep -qF "$want" <<<"$capture" || return 1; done
}
if ! wait_until 5 cabinet_drawn; then
  for want in "${wants[@]}"; do
    grep -qF "$want" <<<"$capture" || fail "no $want in the true-colour cabinet"
  done
fi
if LC_ALL=C grep -qE "$indexed" <<<"$capture"; then
  fail "indexed colours in true colour: $(LC_ALL=C grep -m1 -oE "$indexed" <<<"$capture" | od -c | head -3)"
fi
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'the game in true colour'

keys clear Enter
run_game COLORTERM=truecolor REELIX_COLOURS=terminal
sit_down n 5
wall_green() {
  capture=$(screen_colours)
  [[ $(colour_at 5 15 <<<"$capture") == "2 0" ]]
}
wait_until 5 wall_green || fail "the wall is $(colour_at 5 15 <<<"$capture"), not green"
if LC_ALL=C grep -qE "$rgb" <<<"$capture"; then fail "24-bit colour with REELIX_COLOURS=terminal"; fi
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'the game in the terminal colours'
echo "true colour: ok"
