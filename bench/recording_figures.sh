#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The bytes of a recorded visit per round, in tmux: the recording (--record),
# its asciicast (--cast) and, as the peer, asciinema recording the same visit
# from the terminal. Per round: a visit of 6 rounds less one of 1, over 5.
#   bench/recording_figures.sh BUILD/reelix SOURCE-DIR
set -euo pipefail
source "$2/tests/e2e/lib.sh"
e2e_init figures "$1" "$2"
command -v asciinema >/dev/null || { echo "asciinema is not installed (apt-get install asciinema)"; exit 77; }
copy_data
start_shell

visit() {
  local rounds=$1 name=$work/v$1
  clear_shell
  keys "asciinema rec -q --overwrite -c 'env REELIX_AUDIO=none REELIX_SPEECH= $bin --record $name.rec' $name.asciinema" Enter
  sit_down n 5
  for ((i = 0; i < rounds; ++i)); do play_round; done
  answer "$coin_prompt" Escape
  wait_for 'Press E to Exit the casino'
  keys E
  wait_until 20 test -s "$name.asciinema" || fail "asciinema wrote nothing"
  wait_for '$'
  "$bin" --replay "$name.rec" --cast "$name.cast" 2>/dev/null
}

# The bytes a cast's outputs send to the terminal.
sent() { python3 -c 'import json,sys
n=0
for l in open(sys.argv[1],encoding="utf-8").read().splitlines()[1:]:
  n+=len(json.loads(l)[2].encode("utf-8"))
print(n)' "$1"; }

visit 1
visit 6
per() { echo $((($(wc -c <"$work/v6.$1") - $(wc -c <"$work/v1.$1")) / 5)); }
perSent() { echo $((($(sent "$work/v6.$1") - $(sent "$work/v1.$1")) / 5)); }
echo "bytes per round (6 rounds less 1, over 5):"
echo "  recording (--record):                 $(per rec)"
echo "  asciicast (--replay ... --cast):      $(per cast) (its terminal bytes $(perSent cast))"
echo "  peer, asciinema rec of the same visit: $(per asciinema) (its terminal bytes $(perSent asciinema))"
echo "whole visits of 1 and 6 rounds: recording $(wc -c <"$work/v1.rec") / $(wc -c <"$work/v6.rec"), \
asciicast $(wc -c <"$work/v1.cast") / $(wc -c <"$work/v6.cast"), asciinema $(wc -c <"$work/v1.asciinema") / $(wc -c <"$work/v6.asciinema")"
