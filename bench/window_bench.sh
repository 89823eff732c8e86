#!/usr/bin/env bash
# The window host against the terminal host, in the same run: the first
# picture after start, CPU and wake-ups while waiting at the coin prompt, and
# resident memory. The window runs under Xvfb, the terminal in tmux; both play
# the door, a quarter machine, $5 and the keyboard, then wait at the coin
# prompt for SECONDS (default 10) with nothing pressed.
#
#   bench/window_bench.sh BUILD_DIR [SECONDS] [STARTS]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: window_bench.sh BUILD_DIR [SECONDS] [STARTS]}")
seconds=${2:-10}
starts=${3:-5}
bin=$build/reelix
check=$build/window_picture_check
work=$(mktemp -d)
sock=reelix-window-bench-$$
xvfb=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/window_lib.sh"
enter_casino
start_xvfb

now_ns() { date +%s%N; }
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }

window_shows() { "$check" text "$work/cells" 2>/dev/null | grep -F -- "$1" >/dev/null; }
terminal_shows() { tmux -L "$sock" capture-pane -p -t bench | grep -F -- "$1" >/dev/null; }

# start_window / start_terminal: the game's pid in $pid, the start in $t0.
start_window() {
  rm -f "$work/cells"
  t0=$(now_ns)
  DISPLAY=$display REELIX_WINDOW_CELLS=$work/cells "$bin" --window >/dev/null 2>&1 &
  pid=$!
}
start_terminal() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s bench \
    "env -u DISPLAY sh -c 'echo \$\$ >$work/pid; exec $bin'"
  t0=$(now_ns)
  for ((i = 0; i < 500; ++i)); do [[ -s $work/pid ]] && break; sleep 0.002; done
  pid=$(cat "$work/pid")
  rm -f "$work/pid"
}
# first_picture HOST: milliseconds from the start to the door on the screen.
first_picture() {
  local host=$1
  until "${host}_shows" "or press M for more information"; do sleep 0.002; done
  echo $((($(now_ns) - t0) / 1000000))
}
keys_window() {
  local w
  w=$(DISPLAY=$display xdotool search --name '^Reelix$' | head -1)
  DISPLAY=$display xdotool type --window "$w" "$1"
}
keys_terminal() { tmux -L "$sock" send-keys -t bench "$1"; }
to_coin_prompt() {
  local host=$1
  "keys_$host" q
  until "${host}_shows" "how much money"; do sleep 0.05; done
  "keys_$host" $'5\r'
  until "${host}_shows" "Press #1"; do sleep 0.05; done
  "keys_$host" 1
  until "${host}_shows" "Press Enter to insert coin"; do sleep 0.05; done
  sleep 1
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

declare -A first idle_cpu idle_wake rss
for host in window terminal; do
  list=()
  for ((s = 0; s < starts; ++s)); do
    "start_$host"
    list+=("$(first_picture "$host")")
    stop
    if [[ $host == terminal ]]; then tmux -L "$sock" kill-server 2>/dev/null || true; fi
  done
  first[$host]=$(printf '%s\n' "${list[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)] " ms median, " a[1] " to " a[NR]}')
  "start_$host"
  first_picture "$host" >/dev/null
  to_coin_prompt "$host"
  c0=$(cpu_ns "$pid") w0=$(wakeups "$pid")
  sleep "$seconds"
  c1=$(cpu_ns "$pid") w1=$(wakeups "$pid")
  idle_cpu[$host]=$(awk -v c=$((c1 - c0)) -v s="$seconds" 'BEGIN {printf "%.3f%%", c / (s * 1e7)}')
  idle_wake[$host]=$(awk -v w=$((w1 - w0)) -v s="$seconds" 'BEGIN {printf "%.1f/s", w / s}')
  rss[$host]="$(rss_kb "$pid") kB"
  stop
done

printf '%-36s %-28s %-28s\n' "figure" "window (Xvfb, 1440x1080)" "terminal (tmux)"
printf '%-36s %-28s %-28s\n' "first picture after start" "${first[window]}" "${first[terminal]}"
printf '%-36s %-28s %-28s\n' "CPU at the coin prompt (${seconds} s)" "${idle_cpu[window]}" "${idle_cpu[terminal]}"
printf '%-36s %-28s %-28s\n' "wake-ups at the coin prompt" "${idle_wake[window]}" "${idle_wake[terminal]}"
printf '%-36s %-28s %-28s\n' "resident memory at the coin prompt" "${rss[window]}" "${rss[terminal]}"
