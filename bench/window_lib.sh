# Shared by the window benchmarks: a private Xvfb and readers of a process's
# CPU time and wake-ups. Source it after setting $work (a scratch folder) and
# $xvfb (empty); it starts Xvfb, sets $xvfb to its pid and $display to its name.

# start_xvfb: a 1600x1200 Xvfb of our own, its display number chosen by itself.
start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  local i
  for ((i = 0; i < 100; ++i)); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  display=:$(head -1 "$work/display")
}

# CPU nanoseconds on a processor and voluntary switches (wake-ups), all threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {print s}'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
