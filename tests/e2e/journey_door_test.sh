#!/usr/bin/env bash
# The door as a player meets it in a real terminal: the greeting and the pay
# table with the shipped wheel file, a wrong machine key (the bell), the help
# document through the pager and back to the door, where an edited wheel file
# with unusual names now fills the pay table; then out through a machine.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init door "$1" "$2"
copy_data

# expect_pay_table LOSER SYM5 SYM4 SYM3 SYM2 SYM1: the pay table names these.
expect_pay_table() {
  expect_row 1 '  Ned Vantrel greets you at the door and says:  Welcome to my favorite casino.'
  expect_row 3 'The machines here pay:'
  expect_row 5 "      2 to 1 for a $2 in the left window"
  expect_row 6 "      4 to 1 for a $2 in the left and middle windows"
  expect_row 7 "      8 to 1 for a $2 in all three windows"
  expect_row 8 "     14 to 1 for a $3 in all three windows"
  expect_row 9 "     30 to 1 for a $4 in all three windows"
  expect_row 10 "     40 to 1 for a $5 in all three windows"
  expect_row 11 "    400 to 1 for a $6 in all three windows"
  expect_row 13 "             And a $1 always loses no matter what."
  expect_row 15 'At this casino we have Nickel, Dime, Quarter and Silver dollar machines.'
  expect_row 17 'Please press the N,D,Q or S key to indicate'
  expect_row 18 'which type of machine you would like to play today,'
  expect_row 20 'or press M for more information about the game.'
  local rc
  for rc in "1 3" "5 20" "13 30" "20 1"; do
    [[ $(cell_colour $rc) == "7 0" ]] || fail "the door at $rc is in $(cell_colour $rc), not 7 on 0"
  done
}

start_shell
run_game
wait_for "$door_prompt"
expect_pay_table 'RAVEN  ' 'CHERRY ' 'ACORN  ' 'CLOVER ' 'BELL   ' 'KETTLE '

# Wrong keys at the machine choice ring the bell and leave the door as it was.
for key in x Left F1; do
  expect_bell "$key" "the wrong key $key"
done
expect_pay_table 'RAVEN  ' 'CHERRY ' 'ACORN  ' 'CLOVER ' 'BELL   ' 'KETTLE '

# The help document, a page at a time, to its end.
keys m
wait_for 'A slot machine for the PC text console'
page_through_help
# The echo goes on below what the pager left on the screen.
last_doc=$(screen_text | grep -nF 'UTF-8.' | tail -1 | cut -d: -f1)
prompt_row=$(screen_text | grep -nF 'press any key to continue' | tail -1 | cut -d: -f1)
[[ -n "$last_doc" ]] || fail "the help document's last line did not show"
((prompt_row > last_doc)) || fail "the closing prompt (row $prompt_row) is not below the document (row $last_doc)"

# The wheel file is read anew at every visit: the next door shows the new
# names. Blanks lead and pad, long names are cut, a comma and a quote are
# ordinary characters, an empty line is seven blanks, NUL is dropped, the last
# line needs no line end, and Ctrl-Z ends the file.
printf '  lo\r\nLemon,lime\r\n"Quoted"\r\n\r\nSEVENSEVEN\r\nJack\0pot\x1anever read\r\n' \
  >"$work/sltwheel.dat"
keys x
wait_for "$door_prompt"
expect_pay_table '  lo   ' 'Lemon,l' '"Quoted' '       ' 'SEVENSE' 'Jackpot'

# The names stand in the reel windows too.
sit_down d 1
reels=$(screen_text | sed -n '5p;7p;9p')
grep -qE 'Lemon,l|"Quoted|SEVENSE|Jackpot|  lo   ' <<<"$reels" || fail "the reel windows show none of the names"
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys e
expect_status 0
expect_restored 'E'
[[ -e "$work/smile.bat" ]] && fail "smile.bat was left behind"
echo "the door: ok"
