#!/usr/bin/env bash
# The habits of a Unix program. --help and --version answer on standard output
# with status 0 and need no terminal (and a full disk is an error); then, in
# tmux: NO_COLOR draws no colour while the marquee still blinks, PAGER is a
# shell command line, and the door is left with a machine's key and Ctrl-C at
# the money prompt (status 0).
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init cli "$1" "$2"
copy_data
cd "$work"

# ---- no terminal needed ----
version=$(sed -n 's/^project(reelix VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
for arg in --help --version; do
  status=0
  timeout 10 setsid -w "$bin" ignored "$arg" </dev/null >out.txt 2>err.txt || status=$?
  ((status == 0)) || fail "$arg ended with status $status: $(cat err.txt)"
  [[ ! -s err.txt ]] || fail "$arg wrote to standard error: $(cat err.txt)"
  [[ ! -e smile.bat ]] || fail "$arg wrote smile.bat"
  case $arg in
    --help)
      grep -q '^Usage: reelix' out.txt || fail "no usage line: $(head -3 out.txt)"
      grep -qF 'share/games/reelix/* .' out.txt || fail "the usage does not say where the samples are"
      grep -q 'REELIX_BLINK' out.txt || fail "the usage names no settings"
      ;;
    --version)
      [[ $(head -1 out.txt) == "reelix $version" ]] || fail "version line: $(head -1 out.txt)"
      ;;
  esac
done
status=0
"$bin" --version >/dev/full 2>err.txt || status=$?
((status != 0)) || fail "--version into a full disk ended with status 0"

# ---- NO_COLOR ----
start_shell
run_game NO_COLOR=1 COLORTERM=truecolor
sit_down n 5
# The marquee over the cabinet blinks: its row shows the dots and a blank by
# turns.
shown=''
both_phases_seen() {
  if screen_row 1 | grep -q '\.\.\.\.'; then shown+=d; else shown+=b; fi
  [[ $shown == *d*b* || $shown == *b*d* ]]
}
wait_until 4 both_phases_seen || fail "the marquee does not blink with NO_COLOR ($shown)"
if screen_colours | LC_ALL=C grep -qE $'\x1b\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;[25]|48;[25])[;m]'; then
  fail "colours on the screen with NO_COLOR: $(screen_colours | LC_ALL=C grep -m1 -E $'\x1b\\[[0-9;]*m' | od -c | head -5)"
fi
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'the game with NO_COLOR'

# ---- PAGER, and leaving at the door ----
keys clear Enter
run_game 'PAGER=cat -n'
answer "$door_prompt" m 'press any key to continue'
screen_text | grep -qE "^ +[0-9]+[[:space:]]" || fail "the PAGER's own arguments were not used"
answer 'press any key to continue' x "$door_prompt"
answer "$door_prompt" q "$money_prompt"
keys C-c
wait_for '*Break*'
hit_any_key
expect_status 0 'leaving at the money prompt'
expect_restored 'leaving at the money prompt'
echo "the command line and the settings: ok"
