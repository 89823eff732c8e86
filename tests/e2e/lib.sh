# Shared helpers for the tests that drive the built game in tmux.
# Source it, then call e2e_init with a short name and the script's two
# arguments (the reelix binary and the source directory).
#
# Every script gets its own tmux server (a private socket named after the
# script and its pid) and its own scratch folder ($work, gone at the exit), so
# scripts run in parallel. A script that needs no terminal uses the folder only.

# e2e_init NAME BIN SRC
e2e_init() {
  E2E_NAME=$1
  bin=$(realpath "$2")
  src=$(realpath "$3")
  work=$(mktemp -d "${TMPDIR:-/tmp}/reelix-$E2E_NAME-XXXXXX")
  sock="reelix-$E2E_NAME-$$"
  E2E_PANE=game
  # A game that finds no terminal would open a window on a display.
  unset DISPLAY WAYLAND_DISPLAY
  # A game started in a folder without sltwheel.dat plays in the player's
  # casino folder: here a scratch one, never the real home's.
  export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
  mkdir -p "$XDG_DATA_HOME"
  casino=$XDG_DATA_HOME/reelix
  # For run_game: a casino folder that cannot be made (its place goes through
  # a file), so that the game plays where it was started, wheel file or not.
  no_casino=XDG_DATA_HOME=/dev/null
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  # A game still ending may write a file or two after the server is gone.
  wait_until 1 rm -rf "$work" 2>/dev/null || rm -rf "$work"
}

tm() { tmux -L "$sock" "$@"; }

# wait_until SECONDS COMMAND [ARGS...]: runs the command every tenth of a second
# (every $wait_step seconds where that is set) until it succeeds; fails (status
# 1, nothing printed) when the seconds (whole or with a fraction) pass first.
# Every wait of the scripts goes through it: a script waits for what it expects,
# never for a fixed time (the few pauses that are the point of a check say so).
wait_until() {
  local ms t deadline
  ms=$(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')
  shift
  t=${EPOCHREALTIME/[.,]/}
  deadline=$((t / 1000 + ms))
  while :; do
    "$@" && return 0
    t=${EPOCHREALTIME/[.,]/}
    ((t / 1000 >= deadline)) && return 1
    sleep "${wait_step:-0.1}"
  done
}

# shot: for the window's scripts (they set $window): a screenshot of the
# display in $work/shot.rgb, and the window's place in it as X,Y,W,H in $place.
place=
shot() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$window") || return 1
  place=$(awk -F= '/^[XY]=/ { p = p $2 "," } /^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 }
    END { print p w "," h }' <<<"$geometry")
  import -window root -depth 8 "rgb:$work/shot.rgb"
}

# cells_answer PROMPT NEXT COMMAND...: for the window's scripts, which read the
# window's cells (they define cells_show and wait_cells): at the prompt, runs
# the command (keys) and waits until the window shows NEXT. Keys that landed
# while the game was still draining the keyboard are given again.
cells_answer() {
  local prompt=$1 next=$2 round
  shift 2
  wait_cells "$prompt"
  "$@"
  for ((round = 0; round < 10; ++round)); do
    wait_until 3 cells_show "$next" && return 0
    cells_show "$prompt" && "$@"
  done
  fail "the game did not move on from: $prompt"
}

# screen_shows TEXT / screen_lacks TEXT: whether the screen holds the text.
screen_shows() { screen_text | grep -qF -- "$1"; }
screen_lacks() { ! screen_shows "$1"; }
# screen_differs TEXT: whether the screen now reads otherwise than TEXT.
screen_differs() { [[ $(screen_text) != "$1" ]]; }

# fail MESSAGE: the message, and the screen when a tmux server runs.
fail() {
  echo "FAIL: $*" >&2
  if tm has-session 2>/dev/null; then
    echo "---- screen ----" >&2
    screen_text >&2 || true
  fi
  exit 1
}

# start_shell [COLS ROWS [TERM]]: a fresh tmux server with an interactive bash
# in the scratch folder. Bells in the pane are counted in $work/.bells.
start_shell() {
  local cols=${1:-80} rows=${2:-25} term=${3:-}
  local termopt=()
  [[ -n "$term" ]] && termopt=(-f /dev/null)
  tm -f /dev/null new-session -d -x "$cols" -y "$rows" -s "$E2E_PANE" \
    "cd '$work' && PS1='$ ' exec bash --norc --noprofile -i"
  tm set -g escape-time 0
  tm set -g status off
  tm set -g monitor-bell on
  tm set -g bell-action any
  tm set-hook -g alert-bell "run-shell 'echo bell >>$work/.bells'"
  [[ -n "$term" ]] && tm set -g default-terminal "$term"
  wait_for '$' 10
}

screen_text() { tm capture-pane -p -t "$E2E_PANE"; }
# The screen with its colours (SGR sequences).
screen_colours() { tm capture-pane -p -e -t "$E2E_PANE"; }
# Row N (1-based) of the screen.
screen_row() { screen_text | sed -n "${1}p"; }
pane_format() { tm display-message -p -t "$E2E_PANE" "$1"; }
# pane_is FORMAT VALUE: whether the pane's format reads the value.
pane_is() { [[ $(pane_format "$1") == "$2" ]]; }
bells() { [[ -e "$work/.bells" ]] && wc -l <"$work/.bells" || echo 0; }

keys() { tm send-keys -t "$E2E_PANE" "$@"; }

# wait_for TEXT [SECONDS]: until the screen shows the text.
wait_for() {
  wait_until "${2:-20}" screen_shows "$1" || fail "timed out waiting for: $1"
}

# wait_gone TEXT [SECONDS]: until the screen no longer shows the text.
wait_gone() {
  wait_until "${2:-20}" screen_lacks "$1" || fail "still showing: $1"
}

# answer PROMPT KEY [NEXT]: presses a key at a prompt and waits until the game
# has moved on: until NEXT shows, or else until the prompt has gone. A key that
# landed while the prompt was still draining the keyboard is pressed again.
answer() {
  local prompt=$1 key=$2 next=${3:-} round
  wait_for "$prompt"
  keys "$key"
  for ((round = 0; round < 10; ++round)); do
    if [[ -n "$next" ]]; then
      wait_until 3 screen_shows "$next" && return 0
    else
      wait_until 3 screen_lacks "$prompt" && return 0
    fi
    screen_shows "$prompt" && keys "$key"
  done
  fail "the game did not move on from: $prompt"
}

# run_game [VAR=VALUE...]: starts the game from the shell through a small
# script. It records the terminal settings before and after ($work/.play.stty.before,
# $work/.play.stty.after), the game's pid ($work/pid) and its exit status
# ($work/.play.status). Shell redirections for the game may be given in
# E2E_REDIRECT (standard error stays on the terminal unless it says otherwise).
# The colour settings of the shell that runs the tests are not passed on, so the
# game draws in the terminal's 16 colours unless a test says otherwise.
run_game() {
  local envs=(REELIX_AUDIO=none REELIX_SPEECH= "$@")
  rm -f "$work/pid"
  {
    echo '#!/bin/sh'
    echo 'stty -g >"$0.stty.before"'
    printf 'env -u PAGER -u COMSPEC -u COLORTERM -u REELIX_COLOURS %s sh -c '\''echo $$ >"$1/pid"; shift; exec "$@"'\'' sh %q %q %s\n' \
      "$(printf '%q ' "${envs[@]}")" "$work" "$bin" "${E2E_REDIRECT:-}"
    echo 'echo $? >"$0.status.tmp"'
    echo 'stty -g >"$0.stty.after"'
    echo 'mv "$0.status.tmp" "$0.status"'
  } >"$work/.play"
  chmod +x "$work/.play"
  rm -f "$work/.play.status" "$work/.play.stty.after"
  keys "$work/.play" Enter
  wait_until 5 test -s "$work/pid" || true
}

game_pid() { cat "$work/pid"; }
# game_stopped: whether the game is stopped (job control).
game_stopped() { [[ $(ps -o stat= -p "$(game_pid)") == T* ]]; }

# clear_shell: clears the shell's screen and waits until only its prompt is left.
shell_cleared() { [[ $(screen_text | tr -d ' \n') == '$' ]]; }
clear_shell() {
  keys clear Enter
  wait_until 5 shell_cleared || fail "the shell's screen was not cleared"
}

# game_ended: whether the game's exit status has been written down.
game_ended() { [[ -e "$work/.play.status" ]]; }

# wait_exit [SECONDS]: until the game has ended; prints its exit status.
wait_exit() {
  wait_until "${1:-20}" game_ended || fail "the game did not end"
  cat "$work/.play.status"
}

# key_pause: the game drops the keys of a short pause (a quarter of a second)
# after "Hit any key to return to system", and nothing shows when the pause is
# over: the one wait of a fixed time.
key_pause() { sleep 0.5; }

# hit_any_key: the key at "Hit any key to return to system" after a fatal
# failure or a break.
hit_any_key() {
  wait_for 'Hit any key to return to system'
  key_pause
  keys x
}

# resize_answered COLS ROWS: resizes the pane to COLS x ROWS by way of a size
# too small for the game. Its notice, and then the notice's going, show that
# the game has answered both resizes: what it draws at COLS x ROWS is a whole
# screen drawn again.
resize_answered() {
  tm resize-window -t "$E2E_PANE" -x 70 -y 20
  wait_for 'This one is 70x20.' 10
  tm resize-window -t "$E2E_PANE" -x "$1" -y "$2"
  wait_gone 'Reelix needs a terminal' 10
}

# wait_spin: after the pull, until the reels are seen turning (the screen
# changes again once the pull prompt has gone).
wait_spin() {
  local now
  now=$(screen_text)
  wait_until 10 screen_differs "$now" || fail "the reels did not turn"
}

# expect_status WANT [WHAT [SECONDS]]: the game ends with exit status WANT.
expect_status() {
  local want=$1 what=${2:-the game} status
  status=$(wait_exit "${3:-20}") || exit 1
  [[ $status == "$want" ]] || fail "$what ended with status $status, not $want"
}

# expect_restored: the terminal is back as the game found it: the same stty
# settings, the normal screen, the cursor visible. What the game sent last may
# still be on its way through tmux: the screen's state is waited for.
expect_restored() {
  local what=${1:-the game}
  cmp -s "$work/.play.stty.before" "$work/.play.stty.after" ||
    fail "after $what the terminal settings differ: $(cat "$work/.play.stty.before") vs $(cat "$work/.play.stty.after")"
  wait_until 2 pane_is '#{alternate_on}' 0 || fail "after $what the alternate screen is still on"
  wait_until 2 pane_is '#{cursor_flag}' 1 || fail "after $what the cursor is hidden"
}

# The door: the pay table and the machine choice.
door_prompt='or press M for more information about the game.'
money_prompt='OK, and how much money did you bring with you, to lose ?'
device_prompt='Press #1 for keyboard or #2 for joystick'
coin_prompt='Press Enter to insert coin or ESC to cash out'
pull_prompt='Press Enter to pull the arm'
stick_coin_prompt='Pull the trigger to insert a coin or ESC to cash out'
stick_pull_prompt='Pull the joystick as if it were the slot machine arm'

# sit_down MACHINE-KEY AMOUNT [DEVICE]: from the door to the first coin prompt.
sit_down() {
  local machine=$1 amount=$2 device=${3:-1}
  answer "$door_prompt" "$machine" "$money_prompt"
  keys "$amount" Enter
  if [[ $device == 1 ]]; then
    answer "$device_prompt" 1 "$coin_prompt"
  else
    answer "$device_prompt" 2 "$stick_coin_prompt"
  fi
}

# The longest a spin and its result can take: three of the top symbol pay 400
# coins, and the celebration runs its six ticks 400 times (132 seconds).
round_seconds=150

# play_round: one coin and one pull with the keyboard, until the result shows
# (the pays line is rewritten at every round: wait until the arm has cleared it
# and the new one is there).
play_round() {
  answer "$coin_prompt" Enter "$pull_prompt"
  answer "$pull_prompt" Enter
  wait_for 'Pays $' 30
  wait_for "$coin_prompt" "$round_seconds"
}

# expect_row N TEXT: row N reads exactly TEXT (trailing blanks aside). A
# failure names $E2E_LABEL first when it is set.
expect_row() {
  local got
  got=$(screen_row "$1" | sed 's/ *$//')
  [[ "$got" == "$2" ]] || fail "${E2E_LABEL:+$E2E_LABEL: }row $1 reads '$got', not '$2'"
}

# bells_above N: whether more than N bells have rung.
bells_above() { (($(bells) > $1)); }

# expect_bell KEY WHAT: the key rings the bell exactly once.
expect_bell() {
  local key=$1 what=$2 before
  before=$(bells)
  keys "$key"
  wait_until 5 bells_above "$before" || true
  (($(bells) == before + 1)) || fail "$what rang $(($(bells) - before)) bells, not 1"
}

# page_through_help [MORE [SECONDS]]: from the help pager's first page (which
# shows MORE, less's '--More--' unless given) to the game's closing prompt under
# the document, a page at a time, each turned within SECONDS (5).
page_through_help() {
  local more=${1:---More--} seconds=${2:-5} page now
  wait_for "$more"
  for ((page = 0; page < 20; ++page)); do
    now=$(screen_text)
    grep -qF 'press any key to continue' <<<"$now" && break
    if grep -qF '(END)' <<<"$now"; then keys q; else keys Space; fi
    wait_until "$seconds" screen_differs "$now" || fail "the pager did not turn the page"
  done
  wait_for 'press any key to continue'
}

copy_data() { cp "$src/data/sltwheel.dat" "$src/data/reelix.doc" "$work/"; }

# cell_colour ROW COL: the colours of one cell (1-based) as tmux holds them,
# "FG BG" with the PC palette numbers 0 to 15 (d for the terminal's default), and
# " blink" when the cell blinks.
cell_colour() { screen_colours | colour_at "$1" "$2"; }
# colour_at ROW COL: the same, of a capture with colours on standard input.
colour_at() {
  LC_ALL=C awk -v row="$1" -v col="$2" '
    function sgr(params,   n, p, i, v) {
      n = split(params, p, ";")
      if (n == 0 || params == "") { fg = "d"; bg = "d"; bold = 0; blink = 0; return }
      for (i = 1; i <= n; i++) {
        v = p[i] + 0
        if (p[i] == "" || v == 0) { fg = "d"; bg = "d"; bold = 0; blink = 0 }
        else if (v == 1) bold = 1
        else if (v == 22) bold = 0
        else if (v == 5) blink = 1
        else if (v == 25) blink = 0
        else if (v >= 30 && v <= 37) fg = v - 30
        else if (v == 39) fg = "d"
        else if (v >= 40 && v <= 47) bg = v - 40
        else if (v == 49) bg = "d"
        else if (v >= 90 && v <= 97) fg = v - 90 + 8
        else if (v >= 100 && v <= 107) bg = v - 100 + 8
        else if ((v == 38 || v == 48) && p[i + 1] == "5") {
          if (v == 38) fg = p[i + 2] + 0; else bg = p[i + 2] + 0
          i += 2
        }
      }
    }
    # The terminal numbers colours in ANSI order; the PC palette swaps red and blue.
    function pc(n) {
      if (n == "d" || n > 15) return n
      return substr("04261537", n % 8 + 1, 1) + (n >= 8 ? 8 : 0)
    }
    BEGIN { fg = "d"; bg = "d"; bold = 0; blink = 0 }
    {
      line = $0; c = 0; i = 1; len = length(line)
      while (i <= len) {
        ch = substr(line, i, 1)
        if (ch == "\033" && substr(line, i + 1, 1) == "[") {
          j = i + 2
          while (j <= len && substr(line, j, 1) ~ /[0-9;]/) j++
          if (substr(line, j, 1) == "m") sgr(substr(line, i + 2, j - i - 2))
          i = j + 1
          continue
        }
        # A UTF-8 character: its first byte and its continuation bytes.
        b = ch; i++
        while (i <= len && substr(line, i, 1) >= "\200" && substr(line, i, 1) < "\300") i++
        c++
        if (NR == row && c == col) {
          f = fg
          if (bold && f != "d" && f < 8) f += 8
          printf "%s %s%s\n", pc(f), pc(bg), blink ? " blink" : ""
          exit
        }
      }
      if (NR == row) { printf "d d\n"; exit }
    }'
}

# screen_cells ROW COL LEN: the characters of LEN cells of a row from COL.
screen_cells() {
  local LC_ALL=C.UTF-8
  local line
  line=$(screen_row "$1")
  line="$line$(printf '%80s' '')"
  printf '%s\n' "${line:$(($2 - 1)):$3}"
}

# expect_paid CENTS: after a round begun with CENTS left (the coin already
# taken), the money line shows them plus what the "Pays $" line says (a loss
# shows "0", a win "###.##").
expect_paid() {
  local pays cents want
  pays=$(screen_cells 6 69 6 | tr -d ' ')
  [[ $pays == 0 ]] && pays=0.00
  cents=$(($1 + 10#${pays/./}))
  want=$(printf '%3d.%02d' $((cents / 100)) $((cents % 100)))
  [[ $(screen_cells 20 35 6) == "$want" ]] ||
    fail "the money line shows '$(screen_cells 20 35 6)', not '$want' after paying $pays"
}
