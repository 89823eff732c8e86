# Shared by the window benchmarks: the scratch casino, a private Xvfb and
# readers of a process's CPU time and wake-ups. Source it after setting $build,
# $work (a scratch folder) and $xvfb (empty); start_xvfb sets $xvfb to its pid
# and $display to its name.

# enter_casino: the casino's files into $work, and the game's settings for a
# window with no sound, no speech and its records kept in $work.
enter_casino() {
  cp "$build/sltwheel.dat" "$build/reelix.doc" "$work/"
  cd "$work" || exit 1
  export REELIX_AUDIO=none REELIX_SPEECH= HOME=$work XDG_DATA_HOME=$work/data
  mkdir -p "$XDG_DATA_HOME"
}

# start_xvfb [WxH]: an Xvfb of our own (1600x1200 unless given), its display
# number chosen by itself; its size in $screen.
start_xvfb() {
  rm -f "$work/display"
  screen=${1:-1600x1200}
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  local i
  for ((i = 0; i < 100; ++i)); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  display=:$(head -1 "$work/display")
}

# window_text PID: the rows of text the game's window (that of process PID)
# shows, read back from a screenshot of the display by window_picture_check;
# the window is raised first, so that no other covers it.
window_text() {
  local w place
  w=$(DISPLAY=$display xdotool search --all --pid "$1" --name '^Reelix$' 2>/dev/null | head -1)
  [[ -n $w ]] || return 1
  DISPLAY=$display xdotool windowraise "$w" 2>/dev/null || return 1
  place=$(DISPLAY=$display xdotool getwindowgeometry --shell "$w" |
    awk -F= '/^[XY]=/ { p = p $2 "," } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print p w "," h }')
  DISPLAY=$display import -window root -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || return 1
  "$build/window_picture_check" text "$work/shot.rgb" "${screen%x*}" "${screen#*x}" "$place" 2>/dev/null
}

# CPU nanoseconds on a processor and voluntary switches (wake-ups), all threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {print s}'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
