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
  expect_status 0 "with $E2E_REDIRECT the game"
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
page_through_help
keys x
wait_for "$door_prompt"
visit

# A fatal failure with a redirection: no key wait (the casino folder, which
# would have a wheel file, cannot be made).
mv "$work/sltwheel.dat" "$work/wheel.away"
for redirect in '</dev/null' ">$work/out.txt" '</dev/null >/dev/null'; do
  E2E_REDIRECT=$redirect
  run_game "$no_casino"
  expect_status 255 "with $redirect the failure" 10
  expect_restored "a failure with $redirect"
  screen_text | grep -qF 'File not found' || fail "with $redirect the message is not on the terminal"
  keys clear Enter
  wait_gone 'File not found'
done
E2E_REDIRECT="</dev/null 2>$work/err.txt"
run_game "$no_casino"
expect_status 255 "with standard error in a file the failure" 10
grep -qF 'File not found' "$work/err.txt" || fail "the message is not in the standard error file"
echo "redirections: ok"
