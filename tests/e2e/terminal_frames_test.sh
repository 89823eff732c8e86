#!/usr/bin/env bash
# The frames the game draws bit by bit (the door, the cabinet, spins, results,
# the marquee's blink) leave a real terminal (tmux) showing exactly what a full
# repaint of the same screen shows: every glyph, every colour where it can be
# seen (a blank shows only its background, a full block only its foreground).
# On tmux-256color, on xterm-256color (erases too) and in 24-bit colour.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init frames "$1" "$2"
copy_data
start_shell

# The cells of a capture with colours, one row a line, each as what it shows.
shown_cells() {
  LC_ALL=C awk '
    function reset() { fg = "d"; bg = "d"; bold = 0; blink = 0 }
    function sgr(params,   n, p, i, v) {
      n = split(params, p, ";")
      if (n == 0) reset()
      for (i = 1; i <= n; i++) {
        v = p[i] + 0
        if (p[i] == "" || v == 0) reset()
        else if (v == 1) bold = 1
        else if (v == 22) bold = 0
        else if (v == 5) blink = 1
        else if (v == 25) blink = 0
        else if ((v == 38 || v == 48) && p[i + 1] == "2") {
          c = p[i + 2] "," p[i + 3] "," p[i + 4]; i += 4
          if (v == 38) fg = c; else bg = c
        } else if ((v == 38 || v == 48) && p[i + 1] == "5") {
          if (v == 38) fg = p[i + 2]; else bg = p[i + 2]
          i += 2
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 39) fg = v
        else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 49) bg = v
      }
    }
    BEGIN { reset() }
    {
      line = $0; i = 1; len = length(line); cells = 0
      while (i <= len) {
        ch = substr(line, i, 1)
        if (ch == "\033" && substr(line, i + 1, 1) == "[") {
          j = i + 2
          while (j <= len && substr(line, j, 1) ~ /[0-9;]/) j++
          if (substr(line, j, 1) == "m") sgr(substr(line, i + 2, j - i - 2))
          i = j + 1
          continue
        }
        g = ch; i++
        while (i <= len && substr(line, i, 1) >= "\200" && substr(line, i, 1) < "\300") {
          g = g substr(line, i, 1); i++
        }
        if (g == " ") cell[++cells] = "[" bg "]"
        else if (g == "\342\226\210") cell[++cells] = g "[" fg bold blink "]"
        else cell[++cells] = g "[" fg bold blink "/" bg "]"
      }
      # tmux leaves the cleared cells at the end of a row out, whatever their
      # background; black blanks there are taken as the same.
      while (cells > 0 && cell[cells] ~ /^\[(40|49|d|0,0,0)\]$/) cells--
      out = ""
      for (k = 1; k <= cells; k++) out = out " " cell[k]
      print out
    }'
}

marquee_off() { [[ $(screen_row 1) != *.* ]]; }
marquee_on() { [[ $(screen_row 1) == *.* ]]; }
written() { awk '/^wchar/ {print $2}' "/proc/$(game_pid)/io"; }
wrote_since() { (($(written) != $1)); }
repainted_as_drawn() {
  repainted=$(screen_colours)
  [[ "$(shown_cells <<<"$drawn")" == "$(shown_cells <<<"$repainted")" ]]
}

for setting in "TERM=tmux-256color" "TERM=xterm-256color" "TERM=xterm-256color COLORTERM=truecolor"; do
  E2E_LABEL=$setting
  # shellcheck disable=SC2086
  run_game $setting
  sit_down n 20
  play_round
  play_round
  # Compare within one phase of the blink: right after the marquee comes on,
  # what the frames drew, then the full repaint that a resize brings.
  same=""
  for try in 1 2 3 4 5 6 7 8; do
    wait_step=0.01 wait_until 1 marquee_off || true
    wait_step=0.01 wait_until 1 marquee_on || true
    drawn=$(screen_colours)
    before=$(written)
    kill -WINCH "$(game_pid)"
    # The repaint is out once the game has written it; tmux shows it a moment
    # later.
    wait_step=0.01 wait_until 1 wrote_since "$before" || true
    if wait_step=0.01 wait_until 0.1 repainted_as_drawn; then
      same=yes
      break
    fi
    [[ $(sed -n 1p <<<"$repainted") == *.* ]] || continue # the blink went off between
    diff <(shown_cells <<<"$drawn" | tr ' ' '\n' | nl) \
      <(shown_cells <<<"$repainted" | tr ' ' '\n' | nl) | head -20 >&2 || true
    fail "$E2E_LABEL: the frames drawn differ from a full repaint (try $try)"
  done
  [[ -n $same ]] || fail "$E2E_LABEL: no capture in one phase of the blink"
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  expect_status 0 "$E2E_LABEL: the game"
  clear_shell
done
echo "frames: ok"
