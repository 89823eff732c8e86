#!/usr/bin/env bash
# Every way the game can be stopped from outside gives the terminal back as it
# was found (the same stty settings, the normal screen, the cursor visible) and
# ends by that signal: SIGTERM, SIGHUP and a crash (SIGSEGV) during a spin,
# SIGTERM at the line input, SIGTERM and SIGHUP while the help pager runs (the
# pager goes too), SIGTERM in a win's celebration (as soon as a win comes up),
# every other signal whose default ends a process (at the door, and SIGUSR1 in
# the pager), and a speech command that goes with the game on every signal,
# a SIGKILL included.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init signals "$1" "$2"
copy_data
start_shell

signal_number() { kill -l "$1"; }

# stopped SIGNAL WHEN: the game ended by the signal, the terminal restored.
stopped() {
  local sig=$1 when=$2
  expect_status $((128 + $(signal_number "$sig"))) "SIG$sig $when: the game" 10
  expect_restored "SIG$sig $when"
  clear_shell
}
# ended PID: the process is gone, or a zombie left to a parent that does not reap.
ended() { [[ $(ps -o stat= -p "$1" | tr -d ' ' || true) != [^Z]* ]]; }

for sig in TERM HUP SEGV; do
  run_game
  sit_down n 1
  answer "$coin_prompt" Enter "$pull_prompt"
  answer "$pull_prompt" Enter
  wait_spin
  kill -"$sig" "$(game_pid)"
  stopped "$sig" 'during a spin'
done

# SIGTERM in a celebration: rounds until a win comes up (about one in four),
# killed while the light bar blinks and the chimes ring.
run_game
sit_down s 50
celebrated=no
for ((round = 0; round < 16; ++round)); do
  [[ $celebrated == yes ]] && break
  answer "$coin_prompt" Enter "$pull_prompt"
  answer "$pull_prompt" Enter
  wait_gone 'Pays $' 20
  wait_for 'Pays $' 30
  pays=$(screen_cells 6 69 6 | tr -d ' ')
  if [[ $pays != 0 ]] && ! screen_text | grep -qF "$coin_prompt"; then
    kill -TERM "$(game_pid)"
    celebrated=yes
  fi
done
if [[ $celebrated == yes ]]; then
  stopped TERM 'in a celebration'
else
  echo "note: no win came up in $round rounds; the celebration case was not reached"
  kill -TERM "$(game_pid)"
  stopped TERM 'at a coin prompt'
fi

run_game
answer "$door_prompt" q "$money_prompt"
keys 12
wait_for '? 12'
kill -TERM "$(game_pid)"
stopped TERM 'at the line input'

for sig in TERM HUP; do
  run_game
  answer "$door_prompt" m '--More--'
  pager=$(pgrep -P "$(game_pid)" || true)
  [[ -n "$pager" ]] || fail "no pager runs under the game"
  kill -"$sig" "$(game_pid)"
  stopped "$sig" 'in the help pager'
  for p in $pager; do
    if kill -0 "$p" 2>/dev/null; then
      kill -KILL "$p"
      fail "SIG$sig in the help pager left the pager running"
    fi
  done
done
for sig in USR1 USR2 ALRM VTALRM PROF PWR IO XCPU XFSZ RTMIN RTMAX; do
  run_game
  wait_for "$door_prompt"
  kill -"$sig" "$(game_pid)"
  stopped "$sig" 'at the door'
done

run_game
answer "$door_prompt" m '--More--'
pager=$(pgrep -P "$(game_pid)" || true)
kill -USR1 "$(game_pid)"
stopped USR1 'in the help pager'
for p in $pager; do
  kill -0 "$p" 2>/dev/null && { kill -KILL "$p"; fail "SIGUSR1 in the help pager left the pager running"; }
done

# The speech command is a process group of its own: it goes with the game.
for sig in TERM HUP USR2; do
  run_game REELIX_SPEECH='command:sleep 1017'
  wait_for "$door_prompt"
  speaker=$(pgrep -f 'sleep 1017' || true)
  [[ -n "$speaker" ]] || fail "the speech command did not start"
  kill -"$sig" "$(game_pid)"
  stopped "$sig" 'with a speech command'
  for p in $speaker; do
    wait_until 5 ended "$p" || { kill -KILL "$p"; fail "SIG$sig left the speech command running"; }
  done
done

# SIGKILL cannot be caught: the speech command goes by itself when the game is
# gone. The terminal stays as the kill left it, so this comes last.
run_game REELIX_SPEECH='command:sleep 1019'
wait_for "$door_prompt"
speaker=$(pgrep -f 'sleep 1019' || true)
[[ -n "$speaker" ]] || fail "the speech command did not start"
kill -KILL "$(game_pid)"
expect_status 137 "SIGKILL: the game" 10
for p in $speaker; do
  wait_until 5 ended "$p" || { kill -KILL "$p"; fail "SIGKILL of the game left the speech command running"; }
done
echo "signals: ok"
