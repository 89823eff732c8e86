#!/usr/bin/env bash
# The folder the game is played in: one where nothing can be created (the
# batch file fails: "Path/File access error", the key wait, status 255), one
# where "smile.bat" is a symbolic link (the link goes, its target stays as it
# was), and one without the help document (the pager says so, and a key
# brings the door back). Wheel files that never end: a FIFO nobody writes to
# reads as empty ("Input past end of file"); a link to /dev/zero and a huge
# sparse file are broken off by Ctrl-C ("*Break*", the key wait, status 0).
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init files "$1" "$2"
copy_data
start_shell

# A folder that has been removed: creating a file there fails even for root,
# who ignores permissions. (Without a casino folder: it has no wheel file.)
mkdir "$work/gone"
keys "cd '$work/gone' && rmdir '$work/gone' && cd ." Enter
run_game "$no_casino"
wait_for 'Path/File access error'
hit_any_key
expect_status 255 "in a folder where nothing can be made the game"
expect_restored 'a failure to create smile.bat'
keys "cd '$work' && clear" Enter
wait_gone 'Path/File access error'

# Without root, a read-only folder does the same.
if (($(id -u) != 0)); then
  mkdir "$work/ro"
  cp "$work/sltwheel.dat" "$work/ro/"
  chmod 555 "$work/ro"
  keys "cd '$work/ro'" Enter
  run_game
  wait_for 'Path/File access error'
  hit_any_key
  expect_status 255 "in a read-only folder the game"
  keys "cd '$work' && clear" Enter
  # Writable again, so that the scratch folder can be removed at the end.
  chmod 755 "$work/ro"
fi

# smile.bat as a link to a file of the player's and as a dangling link.
printf 'keep me\n' >"$work/precious.txt"
for target in precious.txt nowhere.txt; do
  ln -sf "$target" "$work/smile.bat"
  run_game
  wait_for "$door_prompt"
  [[ -e "$work/smile.bat" || -L "$work/smile.bat" ]] && fail "smile.bat is still there at the door"
  [[ $(cat "$work/precious.txt") == 'keep me' ]] || fail "the link's target was changed"
  [[ -e "$work/nowhere.txt" ]] && fail "the dangling link's target was created"
  sit_down n 1
  answer "$coin_prompt" Escape 'Press E to Exit the casino'
  keys E
  expect_status 0
done

# No help document: the pager's complaint, the key wait, the door again.
rm "$work/reelix.doc"
run_game
answer "$door_prompt" m 'press any key to continue'
screen_text | grep -qF 'reelix.doc' || fail "nothing on the help screen names the missing document"
answer 'press any key to continue' x "$door_prompt"
sit_down n 1
answer "$coin_prompt" Escape 'Press E to Exit the casino'
keys E
expect_status 0 'after the missing help document the game'
expect_restored 'the missing help document'
# A folder whose name holds control sequences: the note on standard error
# shows them written out, and the terminal's title and colours stay.
evil=$'x\e]2;PWNED\a\e[41m\e[2J'
mkdir "$work/$evil"
keys "cd $(printf '%q' "$work/$evil")" Enter
E2E_REDIRECT="2>'$work/.err'" run_game "$no_casino"
wait_for 'File not found'
hit_any_key
expect_status 255 'in a folder with control bytes in its name the game'
grep -qF 'x\e]2;PWNED\x07\e[41m\e[2J/sltwheel.dat' "$work/.err" ||
  fail "the note does not show the folder's control bytes written out: $(cat -v "$work/.err")"
grep -q $'\e' "$work/.err" && fail "the note holds a raw escape: $(cat -v "$work/.err")"
[[ $(pane_format '#{pane_title}') != PWNED ]] || fail "the folder's name set the terminal's title"
keys "cd '$work' && clear" Enter

# Wheel files that are not ordinary files.
mv "$work/sltwheel.dat" "$work/wheel.keep"
mkfifo "$work/sltwheel.dat"
run_game
wait_for 'Input past end of file' 10
hit_any_key
expect_status 255 'with a FIFO for a wheel file the game'
expect_restored 'a FIFO for a wheel file'
rm "$work/sltwheel.dat"
keys clear Enter

ln -s /dev/zero "$work/sltwheel.dat"
truncate -s 4G "$work/sparse.dat"
for wheel in /dev/zero sparse.dat; do
  ln -sfn "$wheel" "$work/sltwheel.dat"
  run_game
  # The game takes the terminal before it opens the wheel file.
  wait_until 5 pane_is '#{alternate_on}' 1 || fail "the game did not take the terminal"
  keys C-c
  wait_for '*Break*' 5
  hit_any_key
  expect_status 0 "Ctrl-C while reading $wheel: the game"
  expect_restored "Ctrl-C while reading $wheel"
  keys clear Enter
  wait_gone '*Break*'
done
rm -f "$work/sltwheel.dat" "$work/sparse.dat"
mv "$work/wheel.keep" "$work/sltwheel.dat"
echo "files and folders: ok"
