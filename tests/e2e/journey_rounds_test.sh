#!/usr/bin/env bash
# Keyboard play on a silver-dollar machine: after every round the pays line
# agrees with the three pay-line symbols on the screen and the money line with
# the coins and payouts. T at the coin prompt switches the prompts and remarks
# between spoken (channel: bright white on the side panel) and silent (direct:
# light grey) without taking a coin. After the fifth coin the speech hint is
# heard once and not left on the screen. What is heard is what a speech
# command is given, one line per utterance.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init rounds "$1" "$2"
copy_data

# The shipped names by symbol index: 0 loses, 5 counts from the left, 1 to 4
# pay for three of a kind.
index_of() {
  case "$1" in
    'RAVEN  ') echo 0 ;; 'CHERRY ') echo 5 ;; 'ACORN  ') echo 4 ;;
    'CLOVER ') echo 3 ;; 'BELL   ') echo 2 ;; 'KETTLE ') echo 1 ;;
    *) fail "not a symbol name: '$1'" ;;
  esac
}

# multiplier A B C: what the pay-line indices pay, in coins, by the pay table
# that the machine's unit test holds the game to.
multiplier() {
  awk -v a="$1" -v b="$2" -v c="$3" '
    function matches(p, i) { return p == "*" || p == i }
    !/^#/ && NF == 4 && matches($1, a) && matches($2, b) && matches($3, c) { print $4; found = 1; exit }
    END { if (!found) exit 1 }' "$src/tests/support/pay_table.txt" || fail "no row of the pay table for $1 $2 $3"
}

# Money as the screen's "###.##" of a whole number of cents.
dollars() { printf '%3d.%02d' $(($1 / 100)) $(($1 % 100)); }
money_shown() { screen_cells 20 35 6; }

start_shell
run_game "REELIX_SPEECH=command:tee -a $work/heard.txt"
sit_down s 20
cents=2000
[[ $(money_shown) == "$(dollars $cents)" ]] || fail "the money line shows '$(money_shown)', not $(dollars $cents)"

speech=on
for round in 1 2 3 4 5; do
  if ((round == 3 || round == 5)); then
    # T flips speech; the prompt comes back and no coin is taken.
    keys t
    sleep 1
    screen_text | grep -qF "$pull_prompt" && fail "T took a coin"
    screen_text | grep -qF "$coin_prompt" || fail "the coin prompt did not come back after T"
    [[ $(money_shown) == "$(dollars $cents)" ]] || fail "T changed the money line"
    [[ $speech == on ]] && speech=off || speech=on
  fi
  answer "$coin_prompt" Enter "$pull_prompt"
  # The coin is taken off at once, directly.
  cents=$((cents - 100))
  [[ $(money_shown) == "$(dollars $cents)" ]] ||
    fail "after the coin of round $round the money line shows '$(money_shown)', not $(dollars $cents)"
  answer "$pull_prompt" Enter
  wait_for "$coin_prompt" "$round_seconds"

  a=$(index_of "$(screen_cells 7 20 7)")
  b=$(index_of "$(screen_cells 7 31 7)")
  c=$(index_of "$(screen_cells 7 42 7)")
  m=$(multiplier "$a" "$b" "$c")
  if ((m > 0)); then pays="$(dollars $((m * 100)))"; else pays='  0'; fi
  line=$(screen_cells 6 62 16 | sed 's/ *$//')
  [[ "$line" == "Pays \$ $pays" ]] ||
    fail "round $round: symbols $a $b $c pay $m coins, but the screen says '$line'"
  [[ $(cell_colour 6 62) == "15 0" ]] || fail "the pays line is in $(cell_colour 6 62), not 15 on 0"
  for col in 20 31 42; do
    [[ $(cell_colour 7 $col) == "9 0" ]] || fail "the stopped reel at column $col is in $(cell_colour 7 $col)"
  done
  cents=$((cents + m * 100))
  [[ $(money_shown) == "$(dollars $cents)" ]] ||
    fail "after round $round the money line shows '$(money_shown)', not $(dollars $cents)"
  if ((m == 0)); then
    # A spoken remark lands on the bright white side panel; a silent one is
    # printed in light grey.
    [[ -n $(screen_cells 8 62 17 | tr -d ' ') ]] || fail "round $round lost without a remark"
    want="15 0"
    [[ $speech == off ]] && want="7 0"
    [[ $(cell_colour 8 62) == "$want" ]] ||
      fail "with speech $speech the remark is in $(cell_colour 8 62), not $want"
  fi
done

# Five coins in: the hint was voiced and blanked; the coin prompt stands alone.
row22=$(screen_row 22 | sed 's/ *$//')
[[ "$row22" == "                   $coin_prompt" ]] || fail "row 22 reads '$row22' after five coins"

# Heard: the coin prompt at the round tops of rounds 1 to 3, then silent after
# T, and again after the second T at round 5 and at the sixth round top; the
# pull prompt in rounds 1, 2 and 5; the hint once.
heard="$work/heard.txt"
count() { grep -cF -- "$1" "$heard" || true; }
[[ $(count "$coin_prompt") == 5 ]] || fail "the coin prompt was heard $(count "$coin_prompt") times, not 5: $(cat -n "$heard")"
[[ $(count "$pull_prompt") == 3 ]] || fail "the pull prompt was heard $(count "$pull_prompt") times, not 3: $(cat -n "$heard")"
hint='press the t to toggle the speaking of the messages'
[[ $(count "$hint") == 1 ]] || fail "the speech hint was heard $(count "$hint") times, not once"
[[ $(grep -nF -- "$hint" "$heard" | cut -d: -f1) -ge $(grep -nF -- 'Pays ' "$heard" | sed -n 5p | cut -d: -f1) ]] ||
  fail "the hint was heard before the fifth result"

answer "$coin_prompt" Escape 'Press E to Exit the casino'
screen_text | grep -qF 'You played the slot machine  5  times' || fail "the summary does not count 5 plays"
keys e
expect_status 0
expect_restored 'E'
echo "keyboard rounds: ok"
