#!/usr/bin/env bash
# The speech command of the built game in a real terminal (tmux, 80x25):
#  1. REELIX_SPEECH=command:tee -a transcript.txt: a short visit (door, money,
#     keyboard, one round, T, Escape, E) leaves one line per utterance in the
#     transcript, in order, the prompt silent after T, and nothing on stderr.
#  2. A command that exits at once: the game plays on to its end with status 0,
#     and one line on stderr after it says what happened.
# Arguments: the reelix binary, the source directory.
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")

work=$(mktemp -d)
sock="reelix-speech-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$src/data/sltwheel.dat" "$src/data/reelix.doc" "$work/"

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s speech \
  "cd '$work' && PS1='$ ' exec bash --norc --noprofile -i"
tmux -L "$sock" set -g escape-time 0
tmux -L "$sock" set -g status off

screen_text() { tmux -L "$sock" capture-pane -p -t speech; }

fail() {
  echo "$1" >&2
  echo "---- screen ----" >&2
  screen_text >&2
  exit 1
}

# Waits until the screen shows the text; fails after the given seconds.
wait_for() {
  local text=$1 seconds=${2:-20}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $text"
}

keys() { tmux -L "$sock" send-keys -t speech "$@"; }

# Presses a key at a prompt and waits until the game has moved on: until the
# next text shows, or else until the prompt has gone. A key that landed while
# the prompt was still draining the keyboard is pressed again.
answer() {
  local prompt=$1 key=$2 next=${3:-}
  wait_for "$prompt"
  local tries=0
  keys "$key"
  while :; do
    local now
    now=$(screen_text)
    if [[ -n "$next" ]]; then
      grep -qF -- "$next" <<<"$now" && return 0
    else
      grep -qF -- "$prompt" <<<"$now" || return 0
    fi
    sleep 0.2
    tries=$((tries + 1))
    if ((tries % 15 == 0)) && grep -qF -- "$prompt" <<<"$now"; then keys "$key"; fi
    if ((tries > 150)); then fail "the game did not move on from: $prompt"; fi
  done
}

# Runs the game with the given speech setting; its stderr goes to err.txt and
# its exit status to the file status.
start_game() {
  rm -f "$work/status" "$work/err.txt"
  printf '#!/bin/sh\nREELIX_AUDIO=none REELIX_SPEECH=%q %q 2>err.txt\necho $? >status.tmp && mv status.tmp status\n' \
    "$1" "$bin" >"$work/play"
  chmod +x "$work/play"
  keys 'clear' Enter
  keys './play' Enter
}

# Waits for the game to end; checks its exit status.
game_ended() {
  for ((i = 0; i < 200; ++i)); do
    [[ -e "$work/status" ]] && break
    sleep 0.1
  done
  local status
  status=$(cat "$work/status" 2>/dev/null || echo none)
  [[ "$status" == 0 ]] || fail "the game ended with status $status, not 0"
}

# Door to summary: a nickel machine, $5, the keyboard.
to_the_machine() {
  wait_for 'or press M for more information about the game.'
  answer 'or press M for more information about the game.' n \
    'OK, and how much money did you bring with you, to lose ?'
  keys 5 Enter
  answer 'Press #1 for keyboard or #2 for joystick' 1
  wait_for 'You now have $   5.00'
}

wait_for '$' 10

# 1. The transcript of a short visit.
start_game 'command:tee -a transcript.txt'
to_the_machine
answer 'Press Enter to insert coin or ESC to cash out' Enter
answer 'Press Enter to pull the arm' Enter
wait_for 'Pays $' 30
wait_for 'Press Enter to insert coin or ESC to cash out'
keys t  # the prompt is written again, silently
sleep 1
answer 'Press Enter to insert coin or ESC to cash out' Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
game_ended

t="$work/transcript.txt"
[[ -s "$t" ]] || fail "no transcript: is the speech sink attached to the console device in main.cpp?"
check_line() {  # line number, a text it must start with
  local line
  line=$(sed -n "${1}p" "$t")
  [[ "$line" == "$2"* ]] || {
    echo "transcript line $1 is not '$2...':" >&2
    cat -n "$t" >&2
    exit 1
  }
}
check_line 1 'Ned Vantrel greets you at the door and says: Welcome to my favorite casino.'
check_line 2 'OK, and how much money did you bring with you, to lose'
check_line 3 'Press #1 for keyboard or #2 for joystick'
check_line 4 'You now have $ 5.00, Press Enter to insert coin or ESC to cash out'
check_line 5 'Press Enter to pull the arm'
last=$(tail -n 1 "$t")
[[ "$last" == 'You chose to play a nickel slot machine.'*'Press E to Exit the casino' ]] ||
  fail "the summary is not the last line of the transcript: $last"
# The coin prompt was heard at the first two round tops only: after T it is silent.
prompts=$(grep -c 'Press Enter to insert coin or ESC to cash out' "$t" || true)
[[ "$prompts" == 2 ]] || {
  cat -n "$t" >&2
  fail "the coin prompt was heard $prompts times, not 2"
}
# Nothing the screen shows directly is heard: the amount typed, the cabinet.
if grep -q '^5$\|[▀▄█▌▐░▒▓]' "$t"; then
  cat -n "$t" >&2
  fail "the transcript holds text that is only for the eye"
fi
[[ ! -s "$work/err.txt" ]] || fail "unexpected stderr: $(cat "$work/err.txt")"

# 2. A speech command that exits at once.
start_game 'command:true'
to_the_machine
answer 'Press Enter to insert coin or ESC to cash out' Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
game_ended
expected='reelix: speech stopped: the speech command "true" ended or stopped reading'
[[ "$(cat "$work/err.txt")" == "$expected" ]] ||
  fail "stderr is not the one note line: $(cat "$work/err.txt")"

echo "speech through a command: ok"
