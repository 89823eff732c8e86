#!/usr/bin/env bash
# Devices that are not there: the default sound with no sound device (as on
# CI machines), and a speech command that cannot be started. The game plays a
# round and ends with status 0 either way, and anything it has to say about
# the devices comes after it has given the terminal back, readable, on one line
# each, never on the game's screen.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init devices "$1" "$2"
copy_data
start_shell

for setting in "REELIX_AUDIO=" "REELIX_SPEECH=command:$work/no-such-speaker"; do
  # shellcheck disable=SC2086
  E2E_REDIRECT="2>$work/err.txt"
  run_game $setting
  sit_down n 1
  play_round
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  expect_status 0 "with $setting the game" 30
  expect_restored "$setting"
  lines=$(wc -l <"$work/err.txt")
  ((lines <= 3)) || fail "with $setting the game wrote $lines lines on standard error: $(cat "$work/err.txt")"
  if [[ $setting == REELIX_SPEECH=* ]]; then
    grep -qi 'speech' "$work/err.txt" || fail "the failed speech command was not reported: $(cat "$work/err.txt")"
  fi
  echo "$setting: $(tr '\n' ' ' <"$work/err.txt")"
  clear_shell
done
echo "missing devices: ok"
