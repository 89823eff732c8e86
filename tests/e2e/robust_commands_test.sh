#!/usr/bin/env bash
# The help's pager and the other commands, as a hostile player treats them:
# Ctrl-Z in the pager and fg, again and again (the game is the shell's job and
# the pager is continued with it); Ctrl-S in the pager and then SIGTERM (the
# way out never blocks); a pager that leaves the alternate screen (less); a
# resize at the "press any key" line (the line is drawn again); standard input
# or output closed (the pager still reads and writes the terminal); no pager
# that can start (the game pages the document itself); and, under nohup, the
# terminal closed while the pager runs (game and pager end).
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init commands "$1" "$2"
copy_data
start_shell

# back_at_the_door WHAT [keep]: from "press any key to continue" to the door,
# then out; the shell's screen is cleared afterwards unless "keep".
back_at_the_door() {
  answer 'press any key to continue' x "$door_prompt"
  answer "$door_prompt" n "$money_prompt"
  keys 1 Enter
  answer "$device_prompt" 1 "$coin_prompt"
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  expect_status 0 "${1:-the game}"
  expect_restored "${1:-the game}"
  [[ ${2:-} == keep ]] && return 0
  clear_shell
}

# Ctrl-Z in the pager, fg, four times over; then the document to its end.
run_game
answer "$door_prompt" m '--More--'
for ((round = 1; round <= 4; ++round)); do
  keys C-z
  wait_until 5 screen_shows Stopped || fail "Ctrl-Z $round in the pager: the shell did not take over"
  [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "Ctrl-Z $round: the alternate screen is still on"
  game_stopped || fail "Ctrl-Z $round: the game is not stopped"
  clear_shell
  keys fg Enter
  wait_until 5 eval '! game_stopped' || fail "fg $round: the game stays stopped"
  pager=$(pgrep -P "$(game_pid)" || true)
  [[ -n "$pager" && $(ps -o stat= -p "$pager") != T* ]] || fail "fg $round: the pager was not continued"
  wait_until 5 pane_is '#{alternate_on}' 1 || fail "fg $round: the game's screen is not back"
done
keys Space
page_through_help
back_at_the_door 'after Ctrl-Z and fg in the pager, the game'

# Ctrl-S (output stopped) in the pager, then SIGTERM: the game still ends,
# by that signal, with the terminal given back.
run_game
answer "$door_prompt" m '--More--'
keys C-s
sleep 0.3
kill -TERM "$(game_pid)"
expect_status 143 'SIGTERM after Ctrl-S in the pager: the game' 10
keys C-q
expect_restored 'SIGTERM after Ctrl-S in the pager'
clear_shell

# A pager that leaves the alternate screen: the game's screen is entered again,
# and on the way out the player's own screen comes back.
keys clear Enter 'echo before-the-game' Enter
wait_for before-the-game
run_game PAGER='less -c'
answer "$door_prompt" m 'reelix.doc'
keys q
wait_for 'press any key to continue'
[[ $(pane_format '#{alternate_on}') == 1 ]] || fail "after less the game is on the normal screen"
back_at_the_door 'after less' keep
screen_text | grep -qF before-the-game || fail "the player's screen did not come back after the game"
clear_shell

# A resize, and a resume, at the "press any key" line: the line is drawn again.
run_game
answer "$door_prompt" m '--More--'
page_through_help
tm resize-window -x 100 -y 30
sleep 0.5
screen_text | grep -qF 'press any key to continue' || fail "a resize blanked the press-any-key line"
tm resize-window -x 80 -y 25
# And Ctrl-Z there, then fg: the line is back with the game.
keys C-z
wait_for Stopped
keys fg Enter
wait_until 5 pane_is '#{alternate_on}' 1 || fail "fg at the press-any-key line: the game's screen is not back"
wait_for 'press any key to continue' 5
back_at_the_door 'a resize at the press-any-key line'

# Standard input or output closed: the pager reads and writes the terminal.
for redirect in '<&-' '>&-'; do
  E2E_REDIRECT=$redirect run_game
  answer "$door_prompt" m '--More--'
  page_through_help
  # Without a standard stream the game is not interactive: no key prompt at
  # the end, but the help waits for its key as always.
  back_at_the_door "with $redirect the game"
done

# No pager that can start: the game shows the document a page at a time.
mkdir "$work/bin"
for tool in sh env mv stty cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
run_game PATH="$work/bin" PAGER=no-such-pager
answer "$door_prompt" m -- '-- More --'
for ((page = 0; page < 20; ++page)); do
  now=$(screen_text)
  grep -qF 'press any key to continue' <<<"$now" && break
  keys Space
  wait_until 5 screen_differs "$now" || fail "the game's own pages did not turn"
done
wait_for 'press any key to continue'
back_at_the_door 'with no pager at hand'

# Under nohup, the terminal closed while the pager runs, or while a speech
# command runs beside the game at the door: nothing is left.
for helper in pager speech; do
  speech=
  [[ $helper == speech ]] && speech='command:sleep 1019'
  cat >"$work/.nohup" <<NOHUP
#!/bin/sh
cd '$work'
env -u PAGER REELIX_AUDIO=none REELIX_SPEECH='$speech' nohup '$bin' 2>/dev/null
NOHUP
  chmod +x "$work/.nohup"
  tm new-window -d -n hup "$work/.nohup"
  hup_shows() { tm capture-pane -p -t hup 2>/dev/null | grep -qF "$1"; }
  wait_until 10 hup_shows "$door_prompt" || fail "the game under nohup did not start"
  [[ $helper == pager ]] && tm send-keys -t hup m
  # The window runs the script, and the script the game.
  game=$(pgrep -P "$(tm display-message -p -t hup '#{pane_pid}')" || true)
  [[ -n "$game" ]] || fail "the game under nohup did not start"
  wait_until 5 pgrep -P "$game" >/dev/null || fail "no $helper runs under the game under nohup"
  child=$(pgrep -P "$game")
  tm kill-window -t hup
  gone() { [[ $(ps -o stat= -p "$1" | tr -d ' ' || true) != [^Z]* ]]; }
  wait_until 5 gone "$game" || true
  wait_until 5 gone "$child" || true
  for p in $game $child; do
    [[ $(ps -o stat= -p "$p" | tr -d ' ' || true) == [^Z]* ]] &&
      { kill -KILL "$p"; fail "the closed terminal left the $helper's process $p running"; }
  done
done

echo "commands: ok"
