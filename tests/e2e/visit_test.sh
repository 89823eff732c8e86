#!/usr/bin/env bash
# One whole visit of the built game in a real terminal (tmux, 80x25): the door,
# a nickel machine, the money, the keyboard, a few rounds, Escape, the summary,
# E; then exit status 0 and the shell's own screen back.
# Arguments: the reelix binary, the source directory.
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")

# The shipped help document is plain text no wider than 79 columns.
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$src/data/reelix.doc"; then
  echo "reelix.doc holds characters that are not plain text" >&2
  exit 1
fi
wide=$(awk 'length($0) > 79 { print FNR }' "$src/data/reelix.doc")
if [[ -n "$wide" ]]; then
  echo "reelix.doc lines wider than 79 columns: $wide" >&2
  exit 1
fi

work=$(mktemp -d)
sock="reelix-visit-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$src/data/sltwheel.dat" "$src/data/reelix.doc" "$work/"

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s visit \
  "cd '$work' && PS1='$ ' exec bash --norc --noprofile -i"
tmux -L "$sock" set -g escape-time 0
tmux -L "$sock" set -g status off

screen_text() { tmux -L "$sock" capture-pane -p -t visit; }

# Waits until the screen shows the text; fails after the given seconds.
wait_for() {
  local text=$1 seconds=${2:-20}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text" >&2
  echo "---- screen ----" >&2
  screen_text >&2
  exit 1
}

keys() { tmux -L "$sock" send-keys -t visit "$@"; }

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
    if ((tries > 150)); then
      echo "the game did not move on from: $prompt" >&2
      echo "$now" >&2
      exit 1
    fi
  done
}

wait_for '$' 10
keys 'echo SHELL-BEFORE-REELIX' Enter
wait_for 'SHELL-BEFORE-REELIX'
# The game runs from a small script that leaves its exit status in a file.
printf '#!/bin/sh\nREELIX_AUDIO=none REELIX_SPEECH= %q\necho $? >status.tmp && mv status.tmp status\n' \
  "$bin" >"$work/play"
chmod +x "$work/play"
keys './play' Enter

wait_for 'Welcome to my favorite casino.'
wait_for 'or press M for more information about the game.'
screen_text | grep -qF '  2 to 1 for a CHERRY  in the left window'
answer 'or press M for more information about the game.' n \
  'OK, and how much money did you bring with you, to lose ?'
keys 5 Enter
answer 'Press #1 for keyboard or #2 for joystick' 1
wait_for 'SILVER KETTLE  DUSTMOOR NEVADA'
wait_for 'You now have $   5.00'

for round in 1 2 3; do
  answer 'Press Enter to insert coin or ESC to cash out' Enter
  answer 'Press Enter to pull the arm' Enter
  wait_for 'Pays $' 30
done

answer 'Press Enter to insert coin or ESC to cash out' Escape
wait_for 'You chose to play a nickel slot machine.'
wait_for 'You played the slot machine  3  times'
wait_for 'Press E to Exit the casino'
keys E
for ((i = 0; i < 200; ++i)); do
  [[ -e "$work/status" ]] && break
  sleep 0.1
done
sleep 0.3
final=$(screen_text)
status=$(cat "$work/status" 2>/dev/null || echo none)
if [[ "$status" != 0 ]]; then
  echo "the game ended with status $status, not 0" >&2
  echo "$final" >&2
  exit 1
fi
# The shell's own screen is back: what it showed before, none of the game.
if ! grep -qF 'SHELL-BEFORE-REELIX' <<<"$final" || grep -qF 'Press E to Exit' <<<"$final"; then
  echo "the shell's screen did not come back" >&2
  echo "$final" >&2
  exit 1
fi
# The batch file of the entrance is gone.
if [[ -e "$work/smile.bat" ]]; then
  echo "smile.bat was left behind" >&2
  exit 1
fi
echo "a whole visit: ok"
