#!/usr/bin/env bash
# Devices that are not there: the default sound with no sound device (as on
# CI machines), sound asked for where there is none, and a speech command that
# cannot be started; and settings that are not understood, each checked
# whatever else is set. The game plays a
# round and ends with status 0 either way, and anything it has to say about
# the devices and the settings comes after it has given the terminal back,
# readable, on one line each, never on the game's screen. The missing sound is
# said only where sound was asked for.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init devices "$1" "$2"
copy_data
start_shell

for setting in "REELIX_AUDIO=" "REELIX_AUDIO=on SDL_AUDIODRIVER=no-such-driver" \
  "REELIX_BLINK=off REELIX_AUDIO=loud" "REELIX_SPEECH=command:$work/no-such-speaker" \
  "REELIX_VOLUME=-1 REELIX_SPEECH_TEXT=cooked"; do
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
  err=$(cat "$work/err.txt")
  case $setting in
    REELIX_SPEECH=*) grep -qi 'speech' <<<"$err" || fail "the failed speech command was not reported: $err" ;;
    REELIX_AUDIO=on*) grep -qF 'reelix: no sound (' <<<"$err" || fail "with $setting the missing sound was not said: $err" ;;
    REELIX_BLINK=*)
      grep -qF 'REELIX_BLINK="off" is not software, terminal or none' <<<"$err" &&
        grep -qF 'REELIX_AUDIO="loud" is not none or on' <<<"$err" ||
        fail "with $setting the settings were not reported: $err"
      ;;
    REELIX_VOLUME=*)
      # Checked although nothing speaks: a line each, with the value used.
      grep -qxF 'reelix: REELIX_VOLUME="-1" is not a whole number from 0 to 100; 0 is used instead' <<<"$err" &&
        grep -q '^reelix: REELIX_SPEECH_TEXT="cooked" is not raw; the default, ' <<<"$err" ||
        fail "with $setting the settings were not reported: $err"
      ;;
  esac
  [[ $setting == REELIX_AUDIO=on* ]] || ! grep -qF 'no sound' <<<"$err" ||
    fail "with $setting the missing sound was said though not asked for: $err"
  echo "$setting: $(tr '\n' ' ' <"$work/err.txt")"
  clear_shell
done
echo "missing devices: ok"
