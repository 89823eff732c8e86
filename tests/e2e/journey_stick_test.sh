#!/usr/bin/env bash
# The joystick with a stick attached: SDL's virtual device, preloaded into the
# real binary (tests/support/virtual_stick.cpp), found by the game through
# SDL's joystick API. The stick rests pushed a little forward when the device
# is chosen, so the calibration reads 60: a pull counts from 97 and is not
# taken beyond 120. The trigger inserts the coin; a pull fully back (200) is
# refused and the prompt stays; a pull to 105 starts the spin, and the round
# plays through to the next coin prompt.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init stick "$1" "$2"
lib=$(dirname "$bin")/test_support/virtual_stick.so
[[ -e $lib ]] || { echo "no virtual stick built: skipped"; exit 77; }
# ldconfig lives in /sbin, which a user's PATH leaves out on Debian.
{ ldconfig -p 2>/dev/null || /sbin/ldconfig -p; } | grep -qF libSDL2-2.0.so.0 || { echo "no libSDL2: skipped"; exit 77; }
copy_data
fifo=$work/stick.fifo
# stick COMMAND...: one change of the stick each, taken in turn as the game
# reads the device.
stick() { printf '%s\n' "$@" >"$fifo"; }
# Axis values of the stick's readings 60, 105 and 200 (fully back).
rest=-17907 pull=9238 back=32767

start_shell
run_game LD_PRELOAD="$lib" VIRTUAL_STICK_FIFO="$fifo"
wait_until 5 test -p "$fifo" || fail "the virtual stick did not start"
answer "$door_prompt" s "$money_prompt"
keys 5 Enter
wait_for "$device_prompt"
# Where the stick stands when the device is chosen is its rest.
stick "axis 1 $rest"
answer "$device_prompt" 2 "$stick_coin_prompt"

# The trigger: a press and a release.
stick "button 0 1" "button 0 0"
wait_for "$stick_pull_prompt" 10
[[ $(screen_cells 20 35 6) == '  4.00' ]] || fail "the trigger did not take a coin"

# Too far: refused, and the prompt stays while the stick is held there (for a
# second, as a player would hold it; the rest after it is held half a second).
stick "axis 1 $back"
sleep 1
screen_text | grep -qF "$stick_pull_prompt" || fail "a pull beyond the limit was taken"
stick "axis 1 $rest"
sleep 0.5
screen_text | grep -qF "$stick_pull_prompt" || fail "the stick at rest pulled the arm"
stick "axis 1 $pull" "axis 1 $rest"
wait_for 'Pays $' 30
wait_for "$stick_coin_prompt" "$round_seconds"
expect_paid 400
answer "$stick_coin_prompt" Escape 'Press E to Exit the casino'
screen_text | grep -qF 'You played the slot machine  1  times' || fail "the summary does not count 1 play"
keys E
expect_status 0
expect_restored 'E'
echo "joystick with a virtual stick: ok"
