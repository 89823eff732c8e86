#!/usr/bin/env bash
# The speechd setting of the built game in a real terminal (tmux, 80x25),
# against a speech-dispatcher of the test's own: its own socket and
# configuration, and an output module that writes down what it is asked to say.
# A short visit (door, money, keyboard, one round, Escape, E) must reach it in
# order, with nothing on stderr. Skipped where speech-dispatcher is missing.
# Arguments: the reelix binary, the source directory.
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")

if [[ ! -x /usr/bin/speech-dispatcher || ! -x /usr/lib/speech-dispatcher-modules/sd_generic ]]; then
  echo "speech-dispatcher is not installed: skipped"
  exit 0
fi

work=$(mktemp -d)
sock="reelix-speechd-$$"
server=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  if [[ -n "$server" ]]; then
    # It may ignore SIGTERM: a short grace, then SIGKILL.
    kill "$server" 2>/dev/null || true
    for ((i = 0; i < 20; ++i)); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server" 2>/dev/null || true
  fi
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
  printf '#!/bin/sh\nREELIX_AUDIO=none REELIX_SPEECH=%q SPEECHD_ADDRESS=%q %q 2>err.txt\necho $? >status.tmp && mv status.tmp status\n' \
    "$1" "unix_socket:$work/socket" "$bin" >"$work/play"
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

# The private server: no sound, a module that logs each text it is given.
mkdir -p "$work/conf/modules"
cat >"$work/conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$work"
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "logger" "sd_generic" "logger.conf"
DefaultModule logger
DefaultLanguage "en"
CONF
cat >"$work/conf/modules/logger.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' '\$DATA' >> $work/said.txt"
AddVoice "en" "MALE1" "logger"
GenericLanguage "en" "english" "utf-8"
CONF
/usr/bin/speech-dispatcher -s -t 0 -C "$work/conf" -S "$work/socket" -P "$work/pid" \
  >/dev/null 2>&1 &
server=$!
for ((i = 0; i < 100; ++i)); do [[ -S "$work/socket" ]] && break; sleep 0.1; done
[[ -S "$work/socket" ]] || fail "the private speech-dispatcher did not come up"

# Waits until the module has been given the text, after what it was given
# before: a player who relies on speech listens before pressing the next key
# (a key cancels what has not been said yet).
said="$work/said.txt"
from=1
heard() {
  local text=$1 n
  for ((i = 0; i < 100; ++i)); do
    n=$(tail -n "+$from" "$said" 2>/dev/null | grep -nF -m1 -- "$text" | cut -d: -f1 || true)
    if [[ -n "$n" ]]; then
      from=$((from + n))
      return 0
    fi
    sleep 0.1
  done
  echo "not heard (in this order): $text" >&2
  cat -n "$said" >&2 || true
  fail "speech-dispatcher was not given: $text"
}

wait_for '$' 10
start_game speechd
wait_for 'or press M for more information about the game.'
heard 'Welcome to my favorite casino.'
heard 'At this casino we have Nickel, Dime, Quarter and Silver dollar machines.'
heard 'or press M for more information about the game.'
answer 'or press M for more information about the game.' n \
  'OK, and how much money did you bring with you, to lose ?'
heard 'OK, and how much money did you bring with you, to lose'
keys 5 Enter
wait_for 'Press #1 for keyboard or #2 for joystick'
heard 'Press #1 for keyboard or #2 for joystick'
answer 'Press #1 for keyboard or #2 for joystick' 1
wait_for 'Press Enter to insert coin or ESC to cash out'
heard 'You now have $ 5.00, Press Enter to insert coin or ESC to cash out'
answer 'Press Enter to insert coin or ESC to cash out' Enter
wait_for 'Press Enter to pull the arm'
heard 'Press Enter to pull the arm'
answer 'Press Enter to pull the arm' Enter
heard 'Pays $'
from=$((from - 1))  # after a loss the next prompt follows in the same utterance
wait_for 'Press Enter to insert coin or ESC to cash out'
heard 'Press Enter to insert coin or ESC to cash out'
answer 'Press Enter to insert coin or ESC to cash out' Escape 'You chose to play a nickel'
heard 'You chose to play a nickel slot machine.'
heard 'Press E to Exit the casino'
answer 'Press E to Exit the casino' E
game_ended
[[ ! -s "$work/err.txt" ]] || fail "unexpected stderr: $(cat "$work/err.txt")"
echo "speech through speech-dispatcher: ok"
