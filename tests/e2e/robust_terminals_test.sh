#!/usr/bin/env bash
# The game on the terminals a player may have: xterm-256color, screen and tmux,
# the Linux console (TERM=linux), an 8-colour xterm, and a non-UTF-8 locale.
# Each shows the door and the cabinet legibly, in the same colours as the
# reference terminal; an 8-colour terminal gets no 16-colour sequences, and
# the C locale gets stand-ins for the glyphs, never UTF-8 bytes. Each run ends
# with E and the terminal as it was.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init terminals "$1" "$2"
copy_data
start_shell

# Cells that do not blink: a wall, a reel frame, the name plate, a symbol,
# the money line.
cells=("3 15" "4 18" "5 18" "14 20" "14 21" "5 20" "20 20")
fingerprint() {
  local rc out=""
  for rc in "${cells[@]}"; do out+="$(cell_colour $rc);"; done
  echo "$out"
}

reference=""
for setting in "TERM=xterm-256color" "TERM=screen" "TERM=tmux-256color" "TERM=linux" \
  "TERM=xterm" "TERM=xterm-256color LANG=C LC_ALL=C"; do
  E2E_LABEL=$setting
  : >"$work/raw"
  tm pipe-pane -o -t "$E2E_PANE" "cat >>'$work/raw'"
  # shellcheck disable=SC2086
  run_game $setting
  wait_for "$door_prompt"
  expect_row 1 '  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino.'
  expect_row 5 '      2 to 1 for a CHERRY  in the left window'
  expect_row 13 '             And a RAVEN   always loses no matter what.'
  sit_down n 1
  wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
  wait_for 'You now have $   1.00'
  # The wall and the frames are drawn with something, whatever the glyphs.
  for rc in "3 15" "3 16" "4 18" "5 18" "6 19"; do
    [[ -n $(screen_cells $rc 1 | tr -d ' ') ]] || fail "$E2E_LABEL: the cabinet cell $rc is blank"
  done
  print=$(fingerprint)
  if [[ -z "$reference" ]]; then
    reference=$print
  elif [[ "$print" != "$reference" ]]; then
    fail "$E2E_LABEL: the colours $print differ from the reference $reference"
  fi
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  expect_status 0 "$E2E_LABEL: the game"
  expect_restored "$E2E_LABEL"
  tm pipe-pane -t "$E2E_PANE"
  (($(wc -c <"$work/raw") > 2000)) || fail "$E2E_LABEL: the game's output was not recorded"
  case $setting in
    *LANG=C*)
      if LC_ALL=C grep -q $'[\x80-\xff]' "$work/raw"; then
        fail "$E2E_LABEL: the game sent bytes that are not ASCII"
      fi
      ;;
    TERM=xterm | TERM=screen | TERM=linux)
      if LC_ALL=C grep -qE $'\x1b\\[([0-9;]*;)?(9[0-7]|10[0-7]|38;5)[;m]' "$work/raw"; then
        fail "$E2E_LABEL: an 8-colour terminal got 16- or 256-colour sequences"
      fi
      ;;
  esac
  clear_shell
done
echo "terminals: ok (colours $reference)"
