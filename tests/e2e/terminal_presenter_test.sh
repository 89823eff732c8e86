#!/usr/bin/env bash
# Runs the terminal demo program inside tmux and reads back what the real
# presenter drew (glyphs and colours), how keys arrive, and that the terminal
# comes back as it was on every way out.
# Arguments: the built reelix binary, the source directory.
set -uo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# For wait_until and key_pause; this script keeps its own tmux server and a
# fail that counts and carries on.
source "$(dirname "$0")/lib.sh"

bin_dir=$(cd "$(dirname "$1")" && pwd)
demo=$bin_dir/terminal_demo
[ -x "$demo" ] || { echo "FAIL: $demo not built"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is missing (scripts/setup-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
sock=reelix-presenter-$$
cat >"$work/tmux.conf" <<'CONF'
set -g escape-time 0
set -g status off
set -g default-terminal tmux-256color
CONF
T() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  T capture-pane -p -t rx 2>/dev/null
  failures=$((failures + 1))
}
pane() { T capture-pane -p -t rx; }
pane_shows() { pane | grep -qF -- "$1"; }
wait_for() { wait_until 5 pane_shows "$1"; }  # text: waits up to 5 s for it to show in the pane
wait_file() { wait_until 5 test -s "$1"; }
row() { pane | sed -n "${1}p" | sed 's/ *$//'; }
row_reads() { [ "$(row "$1")" = "$2" ]; }
wait_row() { wait_until 5 row_reads "$1" "$2"; }  # row text: waits up to 5 s for the row to read exactly that
child_of() {  # the first child process of a process
  local f pid comm state ppid rest
  for f in /proc/[0-9]*/stat; do
    read -r pid comm state ppid rest 2>/dev/null <"$f" || continue
    [ "$ppid" = "$1" ] && { echo "$pid"; return; }
  done
}
# Runs the demo from a script, so that a stopped job does not run on.
start_demo() {  # [VAR=value ...]: the demo's environment besides TERM
  rm -f "$work/rc" "$work/after"
  cat >"$work/run.sh" <<RUN
ulimit -c 0
cd '$work'
stty -g > '$work/before'
echo MARKER
env -u COLORTERM -u REELIX_COLOURS $* TERM=tmux-256color '$demo'
echo \$? > '$work/rc'
stty -g > '$work/after'
RUN
  T send-keys -t rx "clear; bash '$work/run.sh'" Enter
  wait_for "Press q to quit" || fail "the demo did not draw"
}

# Colours of one captured row, cell by cell, as "fg/bg" in VGA numbering.
declare -a cell_fg cell_bg
vga_of_ansi=(0 4 2 6 1 5 3 7)
colours_of_row() {
  # capture-pane -e carries the colours on from one line to the next.
  local capture
  capture=$(T capture-pane -p -e -t rx | head -n "$1")
  cell_fg=()
  cell_bg=()
  cell_ch=()
  local fg=7 bg=0 bold=0 lineno=0 line
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    local col=1 i=0 n=${#line} ch
    while [ $i -lt $n ]; do
      ch=${line:i:1}
      if [ "$ch" = $'\e' ]; then
        local rest=${line:i+2} params=""
        params=${rest%%m*}
        i=$((i + 2 + ${#params} + 1))
        local p
        IFS=';' read -ra ps <<<"${params:-0}"
        for p in "${ps[@]}"; do
          p=$((10#${p:-0}))
          if [ "$p" -eq 0 ]; then fg=7; bg=0; bold=0
          elif [ "$p" -eq 1 ]; then bold=1
          elif [ "$p" -eq 22 ]; then bold=0
          elif [ "$p" -ge 30 ] && [ "$p" -le 37 ]; then fg=${vga_of_ansi[p - 30]}
          elif [ "$p" -eq 39 ]; then fg=7
          elif [ "$p" -ge 40 ] && [ "$p" -le 47 ]; then bg=${vga_of_ansi[p - 40]}
          elif [ "$p" -eq 49 ]; then bg=0
          elif [ "$p" -ge 90 ] && [ "$p" -le 97 ]; then fg=$((${vga_of_ansi[p - 90]} + 8))
          fi
        done
        continue
      fi
      if [ $lineno -eq "$1" ]; then
        cell_fg[col]=$((fg + (bold && fg < 8 ? 8 : 0)))
        cell_bg[col]=$bg
        cell_ch[col]=$ch
      fi
      col=$((col + 1))
      i=$((i + 1))
    done
  done <<<"$capture"
}

T new-session -d -s rx -x 80 -y 25 "env PS1='$ ' bash --norc --noprofile"
wait_for '$' || fail "the shell did not start"
start_demo

# Glyphs: every code of the code page, 32 to a row, and the cabinet's glyphs.
expected_rows=(
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
  ' !"#$%&'"'"'()*+,-./0123456789:;<=>?'
  '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_'
  '`abcdefghijklmnopqrstuvwxyz{|}~⌂'
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
  "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\u00a0'
)
for k in 0 1 2 3 4 5 6 7; do
  got=$(row $((3 + k)))
  want=${expected_rows[k]}
  [ "$got" = "$want" ] || fail "glyph row $k: got '$got' want '$want'"
done
row 16 | grep -qF "░▒▓║─═█▄▌▐▀" || fail "cabinet glyphs missing"

# Colours: the sixteen foregrounds on each of the eight backgrounds.
for bg in 0 1 2 3 4 5 6 7; do
  colours_of_row $((12 + bg))
  for fg in $(seq 0 15); do
    c=$((1 + fg * 3))
    [ "${cell_fg[c]:-x}/${cell_bg[c]:-x}" = "$fg/$bg" ] ||
      fail "colour at row $((12 + bg)) col $c: got ${cell_fg[c]:-?}/${cell_bg[c]:-?} want $fg/$bg"
  done
done
colours_of_row 17
[ "${cell_fg[50]}/${cell_bg[50]}" = "2/4" ] || fail "cabinet glyph colours: ${cell_fg[50]}/${cell_bg[50]}"

# Blinking in software: the cells go between their glyph in its colour and a
# blank in their background. Glyph and colours come from one capture: two
# could fall in different phases.
seen_on=0 seen_off=0
both_phases_seen() {
  colours_of_row 14
  glyph=${cell_ch[50]:- }  # a row is read without its trailing blanks
  case "$glyph ${cell_fg[50]}/${cell_bg[50]}" in
    "  "*/4) seen_off=1 ;;
    *" 15/4") seen_on=1 ;;
    *) fail "blinking cell shows '$glyph' ${cell_fg[50]}/${cell_bg[50]}" ;;
  esac
  [ $seen_on = 1 ] && [ $seen_off = 1 ]
}
wait_step=0.05 wait_until 3 both_phases_seen
[ $seen_on = 1 ] && [ $seen_off = 1 ] || fail "blinking: on seen $seen_on, off seen $seen_off"

# Keys as the PC gives them.
keys=(Up "0 72" Down "0 80" Left "0 75" Right "0 77" Home "0 71" End "0 79" PPage "0 73"
  NPage "0 81" IC "0 82" DC "0 83" F1 "0 59" F5 "0 63" F10 "0 68" F11 "0 133" F12 "0 134"
  Escape "27" BSpace "8" Tab "9" Enter "13" C-c "3" C-Up "0 72" S-F3 "0 61" é "130" z "122")
for ((k = 0; k < ${#keys[@]}; k += 2)); do
  T send-keys -t rx "${keys[k]}"
  wait_row 20 "Last key: ${keys[k + 1]}" || fail "key ${keys[k]}: want '${keys[k + 1]}'"
  # A different key in between, so that a repeat of the same code is seen.
  T send-keys -t rx "a"
  wait_row 20 "Last key: 97" || fail "key a after ${keys[k]}"
done

# A command's output stays until the game changes the screen, then the
# game's screen comes back whole.
T send-keys -t rx e
wait_for " press any key to continue" || fail "echo command output not shown"
row 1 | grep -qF "Reelix terminal demo" || fail "the game's screen went away under the command"
T send-keys -t rx x
wait_row 20 "Last key: 120" || fail "key after the command"
pane | grep -qF "press any key" && fail "command output left after the screen changed"
row 23 | grep -q '[^ ]' && fail "row 23 not redrawn"

# Too small a terminal: a notice, then the whole screen again.
T resize-window -t rx -x 60 -y 20
wait_for "of at least 80 columns" || fail "no notice on a small terminal"
T resize-window -t rx -x 80 -y 25
wait_for "Press q to quit" || fail "no redraw after growing"
[ "$(row 10)" = "${expected_rows[7]}" ] || fail "glyphs after resize"

# Ctrl-Z suspends with the terminal restored, before the shell reports the
# stopped job (the demo runs under a script, in the same job): its "Stopped"
# line stays on the shell's screen. fg draws it all again.
pid=$(child_of "$(child_of "$(T display -p -t rx '#{pane_pid}')")")
T send-keys -t rx C-z
demo_stopped() { state=$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) && [ "$state" = T ]; }
wait_until 5 demo_stopped || fail "Ctrl-Z did not suspend (state '$state')"
normal_screen() { [ "$(T display -p -t rx '#{alternate_on}')" = 0 ]; }
wait_until 5 normal_screen || fail "alternate screen left on while suspended"
wait_for "Stopped" || fail "the shell's report of the stop is not on its screen"
T send-keys -t rx "fg" Enter
wait_for "Press q to quit" || fail "no redraw after fg"
row 3 | grep -qF "☺☻♥" || fail "glyphs after fg"

# Normal end.
T send-keys -t rx q
wait_file "$work/after" || fail "the demo did not end on q"
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$work/rc" 2>/dev/null)"
cmp -s "$work/before" "$work/after" || fail "terminal modes changed: $(cat "$work/before") / $(cat "$work/after")"
[ "$(T display -p -t rx '#{alternate_on}')" = 0 ] || fail "alternate screen still on"
wait_for "MARKER" || fail "the shell's screen did not come back"

# A fatal failure: its message stays readable in the shell after the end.
start_demo
T send-keys -t rx f
wait_for "Hit any key to return to system" || fail "no key prompt after a failure"
key_pause
T send-keys -t rx k
wait_file "$work/after" || fail "the demo did not end after the failure"
[ "$(cat "$work/rc")" = 255 ] || fail "exit status after a failure: $(cat "$work/rc")"
wait_for "File not found in the demo" || fail "failure text not left on the shell's screen"
cmp -s "$work/before" "$work/after" || fail "terminal modes changed after a failure"

# Signals that end the program: the terminal is restored and the signal still
# ends it (status 128 + the signal's number).
for sig in TERM HUP INT QUIT SEGV; do
  start_demo
  pid=$(child_of "$(child_of "$(T display -p -t rx '#{pane_pid}')")")
  if [ -n "$pid" ]; then kill -"$sig" "$pid"; else fail "demo process not found"; fi
  wait_file "$work/after" || { fail "the demo did not end on SIG$sig"; continue; }
  want=$((128 + $(kill -l "$sig")))
  [ "$(cat "$work/rc")" = "$want" ] || fail "exit status on SIG$sig: $(cat "$work/rc"), want $want"
  cmp -s "$work/before" "$work/after" || fail "terminal modes changed after SIG$sig"
  [ "$(T display -p -t rx '#{alternate_on}')" = 0 ] || fail "alternate screen on after SIG$sig"
done

# A locale without UTF-8: ASCII stand-ins, never bytes the terminal would
# show as something else.
start_demo LC_ALL=C LANG=C
[ "$(row 3)" = " oov+++*#o#mfdd*><|!PS_|^v><L-^v" ] || fail "control glyphs in the C locale: '$(row 3)'"
[ "$(row 16 | cut -c50-)" = '.:#|-=#_[]"' ] || fail "cabinet glyphs in the C locale: '$(row 16)'"
pane | LC_ALL=C grep -q '[^ -~]' && fail "non-ASCII characters on the screen in the C locale"
T send-keys -t rx q
wait_file "$work/after" || fail "the demo did not end (C locale)"

# Without a terminal: a message and a failure, never a hang.
out=$(setsid -w timeout 5 "$demo" </dev/null 2>&1 >/dev/null)
status=$?
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "without a terminal: status $status"
echo "$out" | grep -q "terminal" || fail "without a terminal: message '$out'"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "terminal presenter: all checks passed"
