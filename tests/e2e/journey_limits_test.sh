#!/usr/bin/env bash
# Every machine with amounts at and beyond the limits of the money brought,
# each visit cashed out at once: the money line, the summary (machine, money,
# plays, remark), M for a new visit; at the end a wrong menu key (the bell) and
# E, with exit status 0 and the terminal as it was. In a pane larger than the
# game (132x43), which draws in its top left corner.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init limits "$1" "$2"
copy_data

# machine key | typed amount | money shown | machine name
cases=(
  "n|0|  0.05|nickel"
  "n|0.05|  0.05|nickel"
  "n|500|500.00|nickel"
  "d|-5|  0.10|dime"
  "d||  0.10|dime"
  "q|a lot|  0.25|quarter"
  "q|499.999|500.00|quarter"
  "s|2.5|  2.50|silver dollar"
  "s|1000|500.00|silver dollar"
  "S|1e3|500.00|silver dollar"
  "D|1,5|  3.00|dime"
)

start_shell 132 43
run_game
for ((i = 0; i < ${#cases[@]}; ++i)); do
  IFS='|' read -r machine typed shown name <<<"${cases[$i]}"
  answer "$door_prompt" "$machine" "$money_prompt"
  [[ -n "$typed" ]] && keys -l -- "$typed"
  keys Enter
  if [[ "$typed" == *,* ]]; then
    # Two items on one line: typed again.
    wait_for 'Redo from start'
    keys 3 Enter
  fi
  answer "$device_prompt" 1 "$coin_prompt"
  expect_row 20 "                   You now have \$ $shown"
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  expect_row 2 "    You chose to play a $name slot machine."
  expect_row 8 "                    You started with \$ $shown"
  expect_row 10 "                       You quit with \$ $shown"
  expect_row 12 '            You played the slot machine  0  times'
  expect_row 14 '                   Cheap entertainment Hah?'
  expect_row 18 '    Press M to Move to a differant slot machine'
  expect_row 20 '    Press E to Exit the casino'
  if ((i + 1 < ${#cases[@]})); then
    answer 'Press E to Exit the casino' m "$door_prompt"
  fi
done

# A wrong key at the menu rings the bell and keeps the summary.
expect_bell x 'a wrong menu key'
expect_row 2 '    You chose to play a dime slot machine.'
expect_row 20 '    Press E to Exit the casino'
keys E
expect_status 0
expect_restored 'E at the menu'
echo "the limits: ok"
