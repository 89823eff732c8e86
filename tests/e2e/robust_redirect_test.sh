#!/usr/bin/env bash
# Standard input, output or error redirected while a terminal is there: the
# game plays on the terminal (the help pager included), nothing of it leaks
# into the redirections, and a fatal failure skips the key wait, still ending
# with status 255 and its message on standard error.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init redirect "$1" "$2"
copy_data

# A short visit played from the terminal.
visit() {
  sit_down q 2
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  local status
  status=$(wait_exit)
  [[ $status == 0 ]] || fail "with $E2E_REDIRECT the game ended with status $status"
  expect_restored "a visit with $E2E_REDIRECT"
}

start_shell
E2E_REDIRECT='</dev/null'
run_game
visit
E2E_REDIRECT=">$work/out.txt"
run_game
visit
[[ -s "$work/out.txt" ]] && fail "the game wrote into its redirected standard output"

# With standard error in a file, the pager still reads its keys from the
# terminal.
E2E_REDIRECT="2>$work/err.txt"
run_game
wait_for "$door_prompt"
keys m
wait_for '--More--'
for ((page = 0; page < 20; ++page)); do
  now=$(screen_text)
  grep -qF 'press any key to continue' <<<"$now" && break
  if grep -qF '(END)' <<<"$now"; then keys q; else keys Space; fi
  sleep 0.3
done
wait_for 'press any key to continue'
keys x
wait_for "$door_prompt"
visit

# A fatal failure with a redirection: no key wait.
mv "$work/sltwheel.dat" "$work/wheel.away"
for redirect in '</dev/null' ">$work/out.txt" '</dev/null >/dev/null'; do
  E2E_REDIRECT=$redirect
  run_game
  status=$(wait_exit 10)
  [[ $status == 255 ]] || fail "with $redirect the failure ended with status $status, not 255"
  expect_restored "a failure with $redirect"
  screen_text | grep -qF 'File not found' || fail "with $redirect the message is not on the terminal"
  keys clear Enter
  wait_gone 'File not found'
done
E2E_REDIRECT="</dev/null 2>$work/err.txt"
run_game
status=$(wait_exit 10)
[[ $status == 255 ]] || fail "with standard error in a file the failure ended with status $status"
grep -qF 'File not found' "$work/err.txt" || fail "the message is not in the standard error file"
echo "redirections: ok"
