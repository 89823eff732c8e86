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

# suspend_and_resume: Ctrl-Z, a look at the shell's terminal, fg.
suspend_and_resume() {
  keys C-z
  # The game stops once it has given the terminal back. (The shell may report
  # the stop of the wrapper script before that, onto the game's screen, which
  # is then left: its "Stopped" line is not waited for.)
  local i
  for ((i = 0; i < 100; ++i)); do
    [[ $(ps -o stat= -p "$(game_pid)") == T* && $(pane_format '#{alternate_on}') == 0 ]] && break
    sleep 0.1
  done
  [[ $(ps -o stat= -p "$(game_pid)") == T* ]] || fail "Ctrl-Z did not stop the game"
  [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "after Ctrl-Z the alternate screen is still on"
  [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "after Ctrl-Z the cursor is hidden"
  keys "stty -g >'$work/stty.stopped'" Enter
  sleep 0.3
  cmp -s "$work/.play.stty.before" "$work/stty.stopped" ||
    fail "while stopped the terminal settings are not the shell's"
  keys fg Enter
}

run_game
sit_down q 5
suspend_and_resume
wait_for "$coin_prompt"
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
[[ $(pane_format '#{alternate_on}') == 1 ]] || fail "after fg the game's screen is not back"
# Play goes on after fg, a spin included.
answer "$coin_prompt" Enter "$pull_prompt"
answer "$pull_prompt" Enter
sleep 1
suspend_and_resume
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for "$coin_prompt" 40
screen_text | grep -qF 'Pays $' || fail "the spin did not finish after fg"

# Larger: the whole screen is drawn again.
tm resize-window -t "$E2E_PANE" -x 100 -y 30
sleep 0.5
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for "$coin_prompt"
wait_for 'You now have $'

# Too small in the middle of a spin: the notice, then the game goes on.
answer "$coin_prompt" Enter "$pull_prompt"
answer "$pull_prompt" Enter
sleep 0.5
tm resize-window -t "$E2E_PANE" -x 70 -y 20
wait_for 'Reelix needs a terminal'
wait_for '80 columns'
sleep 3
tm resize-window -t "$E2E_PANE" -x 80 -y 24
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_gone 'Reelix needs a terminal'
wait_for "$coin_prompt" 40
screen_text | grep -qF 'Pays $' || fail "the spin did not finish after the terminal grew"
answer "$coin_prompt" Escape 'Press E to Exit the casino'
screen_text | grep -qF 'You played the slot machine  2  times' || fail "the summary does not count 2 plays"
keys E
status=$(wait_exit)
[[ $status == 0 ]] || fail "the game ended with status $status"
expect_restored 'E after suspending and resizing'
echo "suspend and resize: ok"
