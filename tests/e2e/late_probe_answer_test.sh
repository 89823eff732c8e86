#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A terminal that answers the game's start-up question (where did the cursor
# go after one block glyph) later than the game waits for it: the answer is
# no key, so the door rings no bell for it. Two wrong keys at the door ring
# two bells, no more. The terminal is a pty between tmux and the game that
# passes on what tmux sends only after 2 seconds, when the door waits for a
# key; the wrong keys are typed after that.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 77; }
e2e_init late "$1" "$2"
copy_data
start_shell
keys "cd '$work' && clear" Enter
printf '#!/bin/sh\nexec python3 %q 2 %q %q\n' "$src/tests/e2e/slow_terminal.py" "$work/released" "$bin" >"$work/slow"
chmod +x "$work/slow"
bin=$work/slow
run_game
wait_for "$door_prompt"
wait_until 10 test -e "$work/released" || fail "the slow terminal never passed its input on"
expect_bell x 'the first wrong key at the door'
expect_bell y 'the second wrong key at the door'
# A third key, answered, shows that anything the late answer did is done.
answer "$door_prompt" d "$money_prompt"
(($(bells) == 2)) || fail "the door rang $(bells) bells for two wrong keys: the late answer was taken as a key"
keys C-c
hit_any_key
expect_status 0 'a slow terminal'
echo "a late answer: ok"
