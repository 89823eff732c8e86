#!/usr/bin/env bash
# The speech command of the built game in a real terminal (tmux, 80x25):
#  1. REELIX_SPEECH=command:tee -a transcript.txt: a short visit (door, money,
#     keyboard, one round, T, Escape, E) leaves one line per utterance in the
#     transcript, in order, the prompt silent after T, and nothing on stderr.
#     Money and numbers come in words.
#  2. A command that exits at once: the game plays on to its end with status 0,
#     and one line on stderr after it says what happened.
#  3. REELIX_SPEECH=auto with no speech-dispatcher to be had: espeak-ng (here a
#     stand-in on PATH that writes down what it is given) speaks, and the note
#     saying so is on stderr before the game takes the screen, and again after.
#  4. With speech on, M at the door: the game pages the help document itself,
#     and each page is heard as it is shown.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init speech "$1" "$2"
copy_data
start_shell

# start_game SETTING: the game with the given speech setting, its stderr in
# err.txt; then from the door to a nickel machine, $5, the keyboard.
E2E_REDIRECT="2>$work/err.txt"
start_game() {
  keys 'clear' Enter
  run_game "REELIX_SPEECH=$1"
  sit_down n 5
  wait_for 'You now have $   5.00'
}

# 1. The transcript of a short visit.
start_game 'command:tee -a transcript.txt'
play_round
# T writes the prompt again, silently; the Escape after it waits its turn (the
# prompt drains the keyboard again, so it may be pressed twice).
keys t
answer "$coin_prompt" Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
expect_status 0

t="$work/transcript.txt"
[[ -s "$t" ]] || fail "no transcript: is the speech sink attached to the console device in main.cpp?"
check_line() {  # line number, a text it must start with
  local line
  line=$(sed -n "${1}p" "$t")
  [[ "$line" == "$2"* ]] || fail "transcript line $1 is not '$2...': $(cat -n "$t")"
}
check_line 1 'Ned Vantrel greets you at the door and says: Welcome to my favorite casino.'
check_line 2 'OK, and how much money did you bring with you, to lose'
check_line 3 'Press number 1 for keyboard or number 2 for joystick'
check_line 4 'You now have 5 dollars, Press Enter to insert coin or ESC to cash out'
check_line 5 'Press Enter to pull the arm'
last=$(tail -n 1 "$t")
[[ "$last" == 'You chose to play a nickel slot machine.'*'You started with 5 dollars, You quit with '*' dollars'*'Press E to Exit the casino' ]] ||
  fail "the summary is not the last line of the transcript: $last"
grep -q 'Pays [0-9no]' "$t" || fail "the result is not heard in words: $(cat -n "$t")"
if grep -q '[$#]' "$t"; then fail "a sign is read out: $(cat -n "$t")"; fi
# The coin prompt was heard at the first two round tops only: after T it is silent.
prompts=$(grep -c "$coin_prompt" "$t" || true)
[[ "$prompts" == 2 ]] || fail "the coin prompt was heard $prompts times, not 2: $(cat -n "$t")"
# Nothing the screen shows directly is heard: the amount typed, the cabinet.
if grep -q '^5$\|[▀▄█▌▐░▒▓]' "$t"; then
  fail "the transcript holds text that is only for the eye: $(cat -n "$t")"
fi
[[ ! -s "$work/err.txt" ]] || fail "unexpected stderr: $(cat "$work/err.txt")"

# 2. A speech command that exits at once.
start_game 'command:true'
answer "$coin_prompt" Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
expect_status 0
expected='reelix: speech stopped: the speech command "true" ended or stopped reading'
[[ "$(cat "$work/err.txt")" == "$expected" ]] ||
  fail "stderr is not the one note line: $(cat "$work/err.txt")"

# 3. auto, without speech-dispatcher: the stand-in espeak-ng speaks.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec tee -a %q\n' "$work/fallback.txt" >"$work/bin/espeak-ng"
chmod +x "$work/bin/espeak-ng"
keys 'clear' Enter
run_game REELIX_SPEECH=auto "SPEECHD_ADDRESS=unix_socket:$work/nowhere" "PATH=$work/bin:$PATH"
wait_for "$door_prompt"
note='reelix: speaking through espeak-ng (REELIX_SPEECH=auto), since '
[[ "$(cat "$work/err.txt")" == "$note"* ]] ||
  fail "the choice was not noted before the game began: $(cat "$work/err.txt")"
grep -q 'stating this as a reason: )' "$work/err.txt" && fail "an empty reason: $(cat "$work/err.txt")"
answer "$door_prompt" n "$money_prompt"
keys 5 Enter
answer "$device_prompt" 1 "$coin_prompt"
answer "$coin_prompt" Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
expect_status 0
[[ $(grep -cF "$note" "$work/err.txt") == 2 && $(wc -l <"$work/err.txt") == 2 ]] ||
  fail "stderr is not the note before and after the game: $(cat "$work/err.txt")"
grep -qF 'You now have 5 dollars, Press Enter to insert coin' "$work/fallback.txt" ||
  fail "espeak-ng was not given the round: $(cat -n "$work/fallback.txt")"

# 4. The help, heard page by page.
keys 'clear' Enter
run_game 'REELIX_SPEECH=command:tee -a help.txt'
answer "$door_prompt" m '-- More --'
h="$work/help.txt"
lines_heard() { (($(wc -l <"$h") >= $1)); }
wait_until 5 lines_heard 2 || fail "the first page was not heard"
[[ "$(sed -n 2p "$h")" == 'REELIX, A slot machine for the PC text console, Ned Vantrel greets you'* ]] ||
  fail "the first page was not heard as it was shown: $(cut -c1-100 "$h")"
# A page at a time: the next key only once the page has changed.
for ((page = 0; page < 20; ++page)); do
  before=$(screen_text)
  grep -qF 'press any key to continue' <<<"$before" && break
  keys Space
  wait_until 10 screen_differs "$before" || fail "the page did not change"
done
wait_for 'press any key to continue'
closing_heard() { [[ "$(tail -n 1 "$h")" == 'press any key to continue' ]]; }
wait_until 5 closing_heard || true
pages=$(grep -c . "$h")  # the door, every page, the closing line
((pages >= 6)) || fail "only $((pages - 2)) pages were heard: $(cut -c1-100 "$h")"
[[ "$(tail -n 1 "$h")" == 'press any key to continue' ]] || fail "the closing line was not heard: $(tail -n 1 "$h")"
answer 'press any key to continue' x "$door_prompt"
sit_down n 5
answer "$coin_prompt" Escape 'You chose to play a nickel'
answer 'Press E to Exit the casino' E
expect_status 0

echo "speech through a command: ok"
