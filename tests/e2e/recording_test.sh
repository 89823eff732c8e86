#!/usr/bin/env bash
# A visit recorded in a real terminal (tmux), replayed headless to the same
# screens and again in the terminal at its own pace, stopped there by Escape;
# and its asciicast, played in the terminal, shows the screen the headless
# replay ends on.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init recording "$1" "$2"
export_tool=$(dirname "$bin")/visit_export
[[ -x $export_tool ]] || { echo "no visit_export beside $bin: skipped"; exit 77; }

copy_data
start_shell
E2E_REDIRECT="--record $work/visit.rec" run_game
sit_down n 5
play_round
play_round
answer "$coin_prompt" Escape
wait_for 'You played the slot machine  2  times'
keys E
expect_status 0 "the recorded visit"
head -1 "$work/visit.rec" | grep -qx 'reelix recording 1' || fail "no version line"

# Headless: every key at its screen, to the end.
"$bin" --replay "$work/visit.rec" --cast "$work/visit.cast" 2>"$work/replay.err" ||
  fail "the headless replay failed: $(cat "$work/replay.err")"
grep -qF "the replay came to the recording's end" "$work/replay.err" ||
  fail "the headless replay says: $(cat "$work/replay.err")"

# The same recording without its last key (E) and its end: it replays to the
# summary's menu, and says so.
head -n -2 "$work/visit.rec" >"$work/cut.rec"
"$export_tool" "$work/cut.rec" --screen >"$work/headless.txt" 2>"$work/export.err" ||
  fail "visit_export: $(cat "$work/export.err")"
grep -qF 'replayed to its last whole event' "$work/export.err" ||
  fail "the cut recording: $(cat "$work/export.err")"
grep -qF 'Press E to Exit the casino' "$work/headless.txt" || fail "no summary in the headless replay"
# Its animated picture and its tones.
"$export_tool" "$work/cut.rec" --apng "$work/cut.png" --wav "$work/cut.wav" 2>/dev/null ||
  fail "visit_export could not write the picture and the tones"
python3 - "$work/cut.png" "$work/cut.wav" <<'PY' || fail "the picture or the tones are not what they should be"
import struct, sys
png = open(sys.argv[1], "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n" and b"acTL" in png, "no animated PNG"
frames = struct.unpack(">I", png[png.index(b"acTL") + 4:][:4])[0]
assert frames > 50, "only %d frames" % frames
wav = open(sys.argv[2], "rb").read()
assert wav[:4] == b"RIFF" and wav[8:12] == b"WAVE", "no WAV"
samples = struct.unpack("<%dh" % ((len(wav) - 44) // 2), wav[44:44 + (len(wav) - 44) // 2 * 2])
assert max(samples) > 1000, "the tones are silent"
PY
"$bin" --replay "$work/cut.rec" --cast "$work/cut.cast" 2>/dev/null

# A player of asciicast v2: the header, then each output's text as it stands.
cat >"$work/play_cast.py" <<'PY'
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
head = json.loads(lines[0])
assert head["version"] == 2 and head["width"] == 80 and head["height"] == 25, head
last = 0.0
for line in lines[1:]:
    t, kind, text = json.loads(line)
    assert kind == "o" and t >= last, line
    assert "\n" not in text, "a bare line feed at %s" % t
    last = t
    sys.stdout.write(text)
sys.stdout.flush()
PY
clear_shell
keys "python3 $work/play_cast.py $work/cut.cast && read" Enter
wait_for 'Press E to Exit the casino'
for row in $(seq 1 25); do
  E2E_LABEL="the asciicast against the headless replay" \
    expect_row "$row" "$(sed -n "${row}p" "$work/headless.txt" | sed 's/ *$//')"
done
keys Enter
wait_for '$'

# In the terminal at the game's pace, to the end: every screen the recording
# saw (the summary shows only as long as the player took to press E).
clear_shell
E2E_REDIRECT="--replay $work/visit.rec" run_game
wait_for 'You now have $' 60
expect_status 0 "the replay" 60
wait_for 'the replay came to the'

# Escape stops it.
clear_shell
E2E_REDIRECT="--replay $work/visit.rec" run_game
# The money line stands from the first coin prompt to the summary.
wait_for 'You now have $'
keys Escape
expect_status 0 "the stopped replay"
wait_for 'the replay was stopped'
expect_restored "the stopped replay"

# In a window (under Xvfb, where there is one): the committed recordings of the
# help and of a win replay there to their ends.
if command -v Xvfb >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  trap 'kill $xvfb 2>/dev/null || true; e2e_cleanup' EXIT
  wait_until 10 test -s "$work/display" || fail "Xvfb did not start: $(tail -1 "$work/xvfb.log")"
  for name in help win; do
    status=0
    DISPLAY=:$(head -1 "$work/display") REELIX_AUDIO=none REELIX_SPEECH= timeout 60 "$bin" --window \
      --replay "$src/tests/recording/fixtures/$name.rec" >/dev/null 2>"$work/window.err" || status=$?
    ((status == 0)) || fail "the window's replay of $name: status $status: $(cat "$work/window.err")"
    grep -qF "the replay came to the recording's end" "$work/window.err" ||
      fail "the window's replay of $name says: $(cat "$work/window.err")"
  done
fi
echo "a visit recorded in the terminal and replayed: ok"
