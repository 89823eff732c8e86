#!/usr/bin/env bash
# Ctrl-Z hands the terminal back to the shell as it was; fg brings the game's
# screen back and play goes on. A resize redraws the screen; a terminal shrunk
# below 80x24 in the middle of a spin shows a notice, and once it is large
# enough again the game goes on from where it stood.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init suspend "$1" "$2"
copy_data
start_shell

# same_screen_again BEFORE: true once the screen reads BEFORE again (within 10
# seconds); otherwise the two are shown side by side.
screen_reads() { now=$(screen_text) && [[ $now == "$1" ]]; }
same_screen_again() {
  local now
  wait_until 10 screen_reads "$1" && return 0
  diff <(echo "$1") <(echo "$now") >&2 || true
  return 1
}

# suspend_and_resume: Ctrl-Z, a look at the shell's terminal, fg, and the
# game's screen back as it was. The game runs under a wrapper script in the
# same job, so the shell reports the stop as soon as the wrapper stops: the
# terminal must be the shell's by then, its "Stopped" line and prompt on the
# normal screen and still there afterwards. With "still", the game stood at a
# prompt, so its screen must come back exactly as it was; with "held", the game
# is held up (SIGSTOP) while Ctrl-Z is pressed and let go a moment later, as a
# busy or slow game would be.
suspend_and_resume() {
  local before
  before=$(screen_text)
  if [[ ${1:-} == held ]]; then
    kill -STOP "$(game_pid)"
    keys C-z
    # The hold itself: the key waits in the terminal for the held game.
    sleep 0.5
    kill -CONT "$(game_pid)"
  else
    keys C-z
  fi
  stopped_and_reported() { game_stopped && screen_shows Stopped; }
  wait_until 10 stopped_and_reported || true
  game_stopped || fail "Ctrl-Z did not stop the game"
  [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "after Ctrl-Z the alternate screen is still on"
  [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "after Ctrl-Z the cursor is hidden"
  screen_text | grep -qF Stopped || fail "after Ctrl-Z the shell's \"Stopped\" line is not shown"
  rm -f "$work/stty.stopped"
  keys "stty -g >'$work/stty.stopped'" Enter
  wait_until 5 test -s "$work/stty.stopped" || fail "the shell did not run stty"
  cmp -s "$work/.play.stty.before" "$work/stty.stopped" ||
    fail "while stopped the terminal settings are not the shell's"
  screen_text | grep -qF Stopped || fail "the shell's \"Stopped\" line was wiped"
  screen_text | grep -qF '$ stty -g' || fail "the shell's prompt is not on its screen"
  # A clean screen for the shell's next report.
  keys 'clear; fg' Enter
  wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
  [[ $(pane_format '#{alternate_on}') == 1 ]] || fail "after fg the game's screen is not back"
  [[ -n ${1:-} ]] || return 0
  # Blinking cells may be drawn in either phase: wait for the same one. The
  # capture that matched is the verdict: a second one may fall in the other
  # phase.
  same_screen_again "$before" || fail "after fg the game's screen is not the one left"
}

# kill -TSTP from outside stops the game alone, with the terminal given back;
# SIGCONT brings its screen back.
stop_from_outside() {
  local before
  before=$(screen_text)
  kill -TSTP "$(game_pid)"
  wait_until 10 game_stopped || fail "SIGTSTP did not stop the game"
  [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "after SIGTSTP the alternate screen is still on"
  [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "after SIGTSTP the cursor is hidden"
  kill -CONT "$(game_pid)"
  same_screen_again "$before" || fail "after SIGCONT the game's screen is not the one left"
}

run_game
sit_down q 5
suspend_and_resume still
suspend_and_resume held
stop_from_outside
# Play goes on after fg, a spin included.
answer "$coin_prompt" Enter "$pull_prompt"
answer "$pull_prompt" Enter
wait_spin
suspend_and_resume
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for "$coin_prompt" "$round_seconds"
screen_text | grep -qF 'Pays $' || fail "the spin did not finish after fg"

# Larger: the whole screen is drawn again.
resize_answered 100 30
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for "$coin_prompt"
wait_for 'You now have $'

# Too small in the middle of a spin: the notice, then the game goes on.
answer "$coin_prompt" Enter "$pull_prompt"
answer "$pull_prompt" Enter
wait_spin
tm resize-window -t "$E2E_PANE" -x 70 -y 20
wait_for 'Reelix needs a terminal'
wait_for '80 columns'
# Kept small for a while on purpose, longer than the rest of the spin would
# take: the game must go on from where it stood, not from where it would be.
sleep 3
tm resize-window -t "$E2E_PANE" -x 80 -y 24
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_gone 'Reelix needs a terminal'
wait_for "$coin_prompt" "$round_seconds"
screen_text | grep -qF 'Pays $' || fail "the spin did not finish after the terminal grew"
answer "$coin_prompt" Escape 'Press E to Exit the casino'
screen_text | grep -qF 'You played the slot machine  2  times' || fail "the summary does not count 2 plays"
keys E
status=$(wait_exit)
[[ $status == 0 ]] || fail "the game ended with status $status"
expect_restored 'E after suspending and resizing'
echo "suspend and resize: ok"
