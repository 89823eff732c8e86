#!/usr/bin/env bash
# The speechd setting of the built game in a real terminal (tmux, 80x25),
# against a speech-dispatcher of the test's own: its own socket and
# configuration, and an output module that writes down what it is asked to say.
# A short visit (door, money, keyboard, one round, Escape, E) must reach it in
# order, with nothing on stderr. Skipped where speech-dispatcher is missing.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init speechd "$1" "$2"

if [[ ! -x /usr/bin/speech-dispatcher || ! -x /usr/lib/speech-dispatcher-modules/sd_generic ]]; then
  echo "speech-dispatcher is not installed: skipped"
  exit 77
fi

server=
stop_server() {
  [[ -n "$server" ]] || return 0
  # It may ignore SIGTERM: a short grace, then SIGKILL.
  kill "$server" 2>/dev/null || true
  wait_until 2 eval '! kill -0 "$server" 2>/dev/null' || true
  kill -9 "$server" 2>/dev/null || true
}
trap 'stop_server; e2e_cleanup' EXIT

copy_data
start_shell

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
/usr/bin/speech-dispatcher -s -t 0 -C "$work/conf" -S "$work/socket" -P "$work/speechd.pid" \
  >/dev/null 2>&1 &
server=$!
wait_until 10 test -S "$work/socket" || fail "the private speech-dispatcher did not come up"

# Waits until the module has been given the text, after what it was given
# before: a player who relies on speech listens before pressing the next key
# (a key cancels what has not been said yet).
said="$work/said.txt"
from=1
said_after_from() {
  local n
  n=$(tail -n "+$from" "$said" 2>/dev/null | grep -nF -m1 -- "$1" | cut -d: -f1 || true)
  [[ -n "$n" ]] && from=$((from + n))
}
heard() {
  local text=$1
  wait_until 10 said_after_from "$text" && return 0
  echo "not heard (in this order): $text" >&2
  cat -n "$said" >&2 || true
  fail "speech-dispatcher was not given: $text"
}

E2E_REDIRECT="2>$work/err.txt"
run_game REELIX_SPEECH=speechd "SPEECHD_ADDRESS=unix_socket:$work/socket"
wait_for "$door_prompt"
heard 'Welcome to my favorite casino.'
heard 'At this casino we have Nickel, Dime, Quarter and Silver dollar machines.'
heard "$door_prompt"
answer "$door_prompt" n "$money_prompt"
heard 'OK, and how much money did you bring with you, to lose'
keys 5 Enter
wait_for "$device_prompt"
heard "Press number 1 for keyboard or number 2 for joystick"
answer "$device_prompt" 1
wait_for "$coin_prompt"
heard 'You now have 5 dollars, Press Enter to insert coin or ESC to cash out'
answer "$coin_prompt" Enter
wait_for "$pull_prompt"
heard "$pull_prompt"
answer "$pull_prompt" Enter
heard 'Pays '
from=$((from - 1))  # after a loss the next prompt follows in the same utterance
wait_for "$coin_prompt"
heard "$coin_prompt"
answer "$coin_prompt" Escape 'You chose to play a nickel'
heard 'You chose to play a nickel slot machine.'
heard 'Press E to Exit the casino'
answer 'Press E to Exit the casino' E
expect_status 0
[[ ! -s "$work/err.txt" ]] || fail "unexpected stderr: $(cat "$work/err.txt")"
echo "speech through speech-dispatcher: ok"
