#!/usr/bin/env bash
# The terminal game started in a folder without sltwheel.dat plays in the
# player's casino folder: made on the first start with copies of the samples
# (said in one line on standard error after the game), found as it is at the
# next, mended when a sample file is missing (as an older version could leave
# it) without touching the player's files, and followed where it is a link to
# a folder of the player's. smile.bat is written there, never in the folder
# the game was started in, and never through a link at its name.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init casino "$1" "$2"
empty=$work/empty
mkdir -p "$empty"
start_shell
keys "cd '$empty' && clear" Enter
E2E_REDIRECT="2>$work/err.txt"

# leave_at_the_door: a machine, Ctrl-C at the money prompt, a key: status 0.
leave_at_the_door() {
  answer "$door_prompt" d "$money_prompt"
  keys C-c
  hit_any_key
  expect_status 0 "$1"
  expect_restored "$1"
}
# expect_empty_start: nothing was written where the game was started.
expect_empty_start() {
  [[ -z $(ls -A "$empty") ]] || fail "$1 wrote into the folder it was started in: $(ls -A "$empty")"
}

# The first start: the folder is made, the game plays there.
run_game
wait_for "$door_prompt"
screen_text | grep -qF '2 to 1 for a CHERRY  in the left window' || fail "not the sample wheel file"
cmp -s "$casino/sltwheel.dat" "$src/data/sltwheel.dat" || fail "no sample wheel file in $casino"
cmp -s "$casino/reelix.doc" "$src/data/reelix.doc" || fail "no sample help document in $casino"
expect_empty_start "the first start"
sit_down n 1
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'the first start'
expect_restored 'the first start'
[[ $(cat "$work/err.txt") == "reelix: made the casino folder $casino with copies of the samples; the game plays there when the folder it is started in has no sltwheel.dat" ]] ||
  fail "standard error after the first start: $(cat "$work/err.txt")"
[[ ! -e $casino/smile.bat ]] || fail "smile.bat was left in $casino"
[[ $(ls -A "$casino" | sort | tr '\n' ' ') == 'reelix.doc sltwheel.dat ' ]] ||
  fail "the casino folder holds: $(ls -A "$casino")"
[[ $(ls -A "$casino/..") == reelix ]] || fail "building the folder left: $(ls -A "$casino/..")"

# The next start finds it and says nothing.
run_game
leave_at_the_door 'the second start'
[[ ! -s $work/err.txt ]] || fail "standard error after the second start: $(cat "$work/err.txt")"
expect_empty_start "the second start"

# A folder that lost its wheel file (an older version's race left reelix.doc
# and smile.bat alone) is mended; the player's help document stays.
rm "$casino/sltwheel.dat"
printf 'my own notes\r\n' >"$casino/reelix.doc"
printf '@prompt $e[0m\r\n' >"$casino/smile.bat"
run_game
leave_at_the_door 'a start in a broken folder'
cmp -s "$casino/sltwheel.dat" "$src/data/sltwheel.dat" || fail "the wheel file was not put back"
[[ $(cat "$casino/reelix.doc") == $'my own notes\r' ]] || fail "the player's help document was replaced"
[[ ! -s $work/err.txt ]] || fail "standard error after the mended start: $(cat "$work/err.txt")"

# A casino folder that is a link to the player's own folder is played in;
# smile.bat there is a link to a file elsewhere, which is never written.
mine=$work/mine
mv "$casino" "$mine"
ln -s "$mine" "$casino"
sed 's/^CHERRY/PLUM/' "$src/data/sltwheel.dat" >"$mine/sltwheel.dat"
ln -s "$work/target" "$mine/smile.bat"
run_game
wait_for "$door_prompt"
screen_text | grep -qF '2 to 1 for a PLUM    in the left window' || fail "not the player's wheel file"
leave_at_the_door 'a start through a link'
[[ -L $casino && ! -e $work/target ]] || fail "smile.bat was written through a link"
[[ ! -e $mine/smile.bat && ! -L $mine/smile.bat ]] || fail "smile.bat was left in $mine"
expect_empty_start "the start through a link"

# A home that does not exist is never made: a note says so, and the game plays
# where it was started (here without a wheel file, so it stops at the door).
run_game HOME="$work/gone" XDG_DATA_HOME=
wait_for 'File not found'
hit_any_key
expect_status 255 'a home that does not exist'
[[ ! -e $work/gone ]] || fail "the home $work/gone was made"
grep -qxF "reelix: no casino folder, as HOME ($work/gone) is not a folder; the game played in the folder it was started in" "$work/err.txt" ||
  fail "standard error with a home that does not exist: $(cat "$work/err.txt")"
rm -f "$empty/smile.bat"

# A help document sample that is no plain file (a pipe) is left out and named;
# the folder is made with the good wheel file, and the game plays there.
rm -rf "$casino"
mkdir "$work/bad"
cp "$bin" "$src/data/sltwheel.dat" "$work/bad/"
mkfifo "$work/bad/reelix.doc"
bin=$work/bad/$(basename "$bin")
run_game
leave_at_the_door 'a bad help document'
cmp -s "$casino/sltwheel.dat" "$src/data/sltwheel.dat" || fail "no wheel file beside a bad help document"
[[ ! -e $casino/reelix.doc ]] || fail "the bad help document was copied"
grep -qxF "reelix: cannot copy $work/bad/reelix.doc into $casino: it is not a plain file" "$work/err.txt" ||
  fail "standard error with a bad help document: $(cat "$work/err.txt")"
grep -qF "reelix: made the casino folder $casino" "$work/err.txt" || fail "the folder made is not said"
echo "the casino folder: ok"
