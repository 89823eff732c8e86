#!/usr/bin/env bash
# A sandbox that refuses the terminal's sleep in its epoll set (epoll_pwait2
# failing with EPERM, ENOSYS or EINVAL, or with EINTR on every call though no
# signal came): the game still reads every key, and after a few refusals it
# stops asking (it waits another way instead of spinning).
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init sandbox "$1" "$2"
lib=$(dirname "$bin")/test_support/refused_epoll_sleep.so
[[ -e $lib ]] || fail "no $lib"
copy_data
start_shell

for refusal in EPERM ENOSYS EINVAL EINTR; do
  rm -f "$work/refused"
  run_game LD_PRELOAD="$lib" REFUSED_EPOLL_ERRNO=$refusal REFUSED_EPOLL_COUNT="$work/refused"
  answer "$door_prompt" q "$money_prompt"
  keys 5 Enter
  answer "$device_prompt" 1 "$coin_prompt"
  refused=$(cat "$work/refused" 2>/dev/null || echo 0)
  ((refused >= 1 && refused <= 100)) ||
    fail "$refusal: epoll_pwait2 was asked $refused times"
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  answer 'Press E to Exit the casino' E
  expect_status 0 "the game refused $refusal"
  expect_restored "the game refused $refusal"
  [[ $(cat "$work/refused") == "$refused" ]] ||
    fail "$refusal: epoll_pwait2 was asked again after the fallback"
  keys clear Enter
done
echo "sandbox: ok"
