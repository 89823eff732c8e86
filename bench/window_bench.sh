#!/usr/bin/env bash
# The window host against its peer (bench/window_peer.c, software-rendered into
# its window surface), at the game's default size, 720x540 (the largest that
# fits a 1024x768 desktop), and at 1440x1080 (a 1600x1200 desktop), both under
# Xvfb: the first picture after start (STARTS of each, in turn, both timed from
# the X server's pixels by x_first_picture: the start to the first grab of the
# screen that equals the settled picture; the peer draws its screen without
# blinking there, as the door has nothing blinking), then CPU and
# wake-ups with the game waiting at the coin prompt (the door, a quarter
# machine, $5, the keyboard) and the peer blinking the same 35 marquee lights
# at the window's blink phase, side by side for ROUNDS stretches of SECONDS, and
# resident memory.
# Notes go to standard error; one JSON object to standard output.
#
#   bench/window_bench.sh BUILD_DIR [SECONDS] [STARTS] [ROUNDS]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: window_bench.sh BUILD_DIR [SECONDS] [STARTS] [ROUNDS]}")
seconds=${2:-10}
starts=${3:-5}
rounds=${4:-3}
bin=$build/reelix
peer_bin=$build/bench/window_peer
check=$build/window_picture_check
first_picture=$build/bench/x_first_picture
work=$(mktemp -d)
xvfb=
pid=
peer=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  [[ -n $peer ]] && kill "$peer" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/window_lib.sh"
enter_casino

now_ns() { date +%s%N; }
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
window_shows() { window_text "$pid" | grep -F -- "$1" >/dev/null; }
until_shows() { until window_shows "$1"; do sleep 0.002; done; }

start_game() {
  DISPLAY=$display "$bin" --window >/dev/null 2>&1 &
  pid=$!
}
start_peer() {
  : >"$work/peer.out"
  DISPLAY=$display "$peer_bin" "$1" "$2" >"$work/peer.out" 2>/dev/null &
  peer=$!
}
stop_game() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }
stop_peer() { kill "$peer" 2>/dev/null || true; wait "$peer" 2>/dev/null || true; peer=; }
keys() {
  local w
  w=$(DISPLAY=$display xdotool search --name '^Reelix$' | head -1)
  DISPLAY=$display xdotool type --window "$w" "$1"
}
geometry() {
  DISPLAY=$display xdotool search --name "$1" getwindowgeometry 2>/dev/null |
    awk '/Geometry/ {print $2; exit}'
}
list() { local IFS=,; echo "[$*]"; }

json="{"
for size in 720x540 1440x1080; do
  w=${size%x*} h=${size#*x}
  if [[ $size == 720x540 ]]; then desk=1024x768; else desk=1600x1200; fi
  start_xvfb "$desk"
  game_first=() peer_first=()
  for ((s = 0; s < starts; ++s)); do
    game_first+=($(DISPLAY=$display "$first_picture" "$bin" --window 2>/dev/null || echo null))
    peer_first+=($(DISPLAY=$display "$first_picture" "$peer_bin" "$w" "$h" still 2>/dev/null |
      grep -v shown || echo null))
  done
  echo "window $size: first picture ${game_first[*]} us; peer ${peer_first[*]} us" >&2

  start_game
  until_shows "or press M for more information"
  keys q
  until window_shows "how much money"; do sleep 0.05; done
  keys $'5\r'
  until window_shows "Press #1"; do sleep 0.05; done
  keys 1
  until window_shows "Press Enter to insert coin"; do sleep 0.05; done
  game_size=$(geometry '^Reelix$')
  start_peer "$w" "$h"
  until grep -q shown "$work/peer.out"; do sleep 0.002; done
  sleep 1
  gc=() gw=() pc=() pw=()
  for ((r = 0; r < rounds; ++r)); do
    t0=$(now_ns)
    c0=$(cpu_ns "$pid") w0=$(wakeups "$pid") d0=$(cpu_ns "$peer") e0=$(wakeups "$peer")
    sleep "$seconds"
    c1=$(cpu_ns "$pid") w1=$(wakeups "$pid") d1=$(cpu_ns "$peer") e1=$(wakeups "$peer")
    t=$(($(now_ns) - t0))
    gc+=("$(awk -v c=$((c1 - c0)) -v t=$t 'BEGIN {printf "%.5f", 100 * c / t}')")
    pc+=("$(awk -v c=$((d1 - d0)) -v t=$t 'BEGIN {printf "%.5f", 100 * c / t}')")
    gw+=("$(awk -v w=$((w1 - w0)) -v t=$t 'BEGIN {printf "%.3f", w / (t / 1e9)}')")
    pw+=("$(awk -v w=$((e1 - e0)) -v t=$t 'BEGIN {printf "%.3f", w / (t / 1e9)}')")
  done
  game_threads=$(ls /proc/"$pid"/task | wc -l) peer_threads=$(ls /proc/"$peer"/task | wc -l)
  game_rss=$(rss_kb "$pid") peer_rss=$(rss_kb "$peer")
  echo "  the game's window $game_size; coin prompt: game ${gc[*]} % (${gw[*]} wake-ups/s), peer ${pc[*]} % (${pw[*]}/s); RSS $game_rss kB, peer $peer_rss kB" >&2
  stop_game
  stop_peer
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  [[ $json == "{" ]] || json+=", "
  json+="\"$size\": {\"desktop\": \"$desk\", \"game_window\": \"$game_size\", \"seconds\": $seconds,"
  json+=" \"game\": {\"first_picture_us\": $(list "${game_first[@]}"), \"cpu_pct\": $(list "${gc[@]}"),"
  json+=" \"wakeups_per_s\": $(list "${gw[@]}"), \"threads\": $game_threads, \"rss_kb\": $game_rss},"
  json+=" \"peer\": {\"first_picture_us\": $(list "${peer_first[@]}"), \"cpu_pct\": $(list "${pc[@]}"),"
  json+=" \"wakeups_per_s\": $(list "${pw[@]}"), \"threads\": $peer_threads, \"rss_kb\": $peer_rss}}"
done
echo "$json}"
