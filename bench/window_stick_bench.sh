#!/usr/bin/env bash
# The window host with a joystick attached, against the window without one, in
# the same run: three windows on one Xvfb, left alone for SECONDS (default 20)
# at the same time, their CPU (schedstat, every thread) and wake-ups (voluntary
# context switches) counted over the same stretch:
#   plain   no joystick, the keyboard coin prompt (a key alone can end it)
#   stick   the virtual stick attached (tests/support/virtual_stick.cpp), the
#           keyboard coin prompt
#   pull    the virtual stick chosen and calibrated, the joystick pull prompt
#           (the stick is read once a tick)
#
#   bench/window_stick_bench.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: window_stick_bench.sh BUILD_DIR [SECONDS]}")
seconds=${2:-20}
bin=${REELIX_BIN:-$build/reelix}  # REELIX_BIN: another build of the game, to compare
check=$build/window_picture_check
lib=$build/test_support/virtual_stick.so
[[ -x $check && -e $lib ]] || { echo "needs window_picture_check and the virtual stick built" >&2; exit 1; }
work=$(mktemp -d)
xvfb=
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/window_lib.sh"
enter_casino
start_xvfb

shows() { window_text "${pid[$1]}" | grep -F -- "$2" >/dev/null; }
until_shows() {
  local i
  for ((i = 0; i < 200; ++i)); do shows "$1" "$2" && return 0; sleep 0.05; done
  echo "$1: timed out waiting for: $2" >&2
  exit 1
}
keys() {
  local w= i
  for ((i = 0; i < 100; ++i)); do
    w=$(DISPLAY=$display xdotool search --all --pid "${pid[$1]}" --name '^Reelix$' | head -1) || true
    [[ -n $w ]] && break
    sleep 0.05
  done
  DISPLAY=$display xdotool type --window "$w" "$2"
}
# answer NAME KEYS TEXT: the keys, again each second until the window shows TEXT.
answer() {
  local i
  for ((i = 0; i < 5; ++i)); do
    keys "$1" "$2"
    for ((j = 0; j < 20; ++j)); do shows "$1" "$3" && return 0; sleep 0.05; done
  done
  echo "$1: timed out waiting for: $3" >&2
  exit 1
}

declare -A pid
start() {
  local name=$1
  shift
  env DISPLAY="$display" "$@" "$bin" --window \
    >/dev/null 2>&1 &
  pid[$name]=$!
  pids+=("$!")
}
start plain
start stick LD_PRELOAD="$lib" VIRTUAL_STICK_FIFO="$work/stick.fifo"
start pull LD_PRELOAD="$lib" VIRTUAL_STICK_FIFO="$work/pull.fifo"
for name in plain stick pull; do
  until_shows "$name" "or press M for more information"
  answer "$name" q "how much money"
  answer "$name" $'5\r' "Press #1"
done
answer plain 1 "Press Enter to insert coin"
answer stick 1 "Press Enter to insert coin"
answer pull 2 "Pull the trigger to insert a coin"
printf 'button 0 1\nbutton 0 0\n' >"$work/pull.fifo"
until_shows pull "Pull the joystick as if it were the slot machine arm"
sleep 1.5

declare -A c0 w0
for name in plain stick pull; do c0[$name]=$(cpu_ns "${pid[$name]}") w0[$name]=$(wakeups "${pid[$name]}"); done
sleep "$seconds"
printf 'load (uptime): %s\n' "$(uptime | sed 's/.*load average: //')"
printf '%-58s %-14s %s\n' "window (Xvfb), left alone ${seconds} s" "CPU" "wake-ups"
for name in plain stick pull; do
  c=$(($(cpu_ns "${pid[$name]}") - c0[$name]))
  w=$(($(wakeups "${pid[$name]}") - w0[$name]))
  case $name in
    plain) what="no joystick, keyboard coin prompt" ;;
    stick) what="virtual stick attached, keyboard coin prompt" ;;
    pull) what="virtual stick chosen, joystick pull prompt" ;;
  esac
  awk -v what="$what" -v c="$c" -v w="$w" -v s="$seconds" \
    'BEGIN {printf "%-58s %-14s %.1f/s\n", what, sprintf("%.4f%%", c / (s * 1e7)), w / s}'
done
# The pull still works: fully back, then at rest again.
printf 'axis 1 32767\naxis 1 0\n' >"$work/pull.fifo"
for ((i = 0; i < 100; ++i)); do shows pull "Pull the joystick as if" || break; sleep 0.05; done
shows pull "Pull the joystick as if" && { echo "the pull was not taken" >&2; exit 1; }
echo "the pull was taken"
