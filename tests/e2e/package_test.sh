#!/usr/bin/env bash
# The Debian package: built with CPack from the sources for the prefix /usr,
# unpacked into a temporary root (dpkg-deb -x, nothing is installed on the
# machine), and the unpacked game played in tmux from a directory holding copies
# of its installed sample files: the door, a machine, Escape, E, status 0. Then
# the same binary in a directory without the wheel file: the fatal report, and
# after it, on standard error, where the file was looked for and where the
# samples are.
# Arguments: the reelix binary (unused: the package builds its own), the source
# directory.
set -euo pipefail

src=$(realpath "$2")

for tool in dpkg-deb cpack cmake tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 0
  fi
done

tmp=$(mktemp -d)
sock="reelix-package-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# ---- the package ----
cmake -S "$src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DREELIX_TESTS=OFF >"$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log" >&2; fail "configure failed"; }
cmake --build "$tmp/build" -j 6 >"$tmp/build.log" 2>&1 || { tail -40 "$tmp/build.log" >&2; fail "build failed"; }
(cd "$tmp/build" && cpack -G DEB) >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/build/reelix_*.deb)
[[ -f "${debs[0]}" ]] || fail "no .deb was made"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == reelix ]] || fail "package name: $(field Package)"
[[ $(field Section) == games ]] || fail "section: $(field Section)"
for lib in libc6 libstdc++6 libgcc-s1 libtinfo6 libsdl2-2.0-0; do
  field Depends | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
field Recommends | grep -q 'libspeechd2' || fail "Recommends lacks libspeechd2: $(field Recommends)"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
game="$root/usr/games/reelix"
samples="$root/usr/share/reelix"
for f in "$game" "$samples/sltwheel.dat" "$samples/reelix.doc" "$root/usr/share/man/man6/reelix.6.gz"; do
  [[ -e "$f" ]] || fail "the package lacks ${f#"$root"}"
done
[[ -x "$game" ]] || fail "the installed game is not executable"
cmp -s "$samples/sltwheel.dat" "$src/data/sltwheel.dat" || fail "the installed wheel file differs"

# The installed manual page renders without a warning.
if command -v groff >/dev/null 2>&1; then
  warnings=$(zcat "$root/usr/share/man/man6/reelix.6.gz" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z "$warnings" ]] || fail "the manual page has warnings: $warnings"
fi

# ---- the unpacked game in a terminal ----
play="$tmp/play"
empty="$tmp/empty"
mkdir -p "$play" "$empty"
cp "$samples/sltwheel.dat" "$samples/reelix.doc" "$play/"

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -s pkg \
  "PS1='$ ' exec bash --norc --noprofile -i"
tmux -L "$sock" set -g escape-time 0
tmux -L "$sock" set -g status off

screen_text() { tmux -L "$sock" capture-pane -p -t pkg; }
keys() { tmux -L "$sock" send-keys -t pkg "$@"; }

wait_for() {
  local text=$1 seconds=${2:-20}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $text" >&2
  screen_text >&2
  exit 1
}

# Presses a key at a prompt until the game has moved on: until the next text
# shows, or else until the prompt has gone. A key that landed while the game
# still drained the keyboard is pressed again.
answer() {
  local prompt=$1 key=$2 next=${3:-}
  wait_for "$prompt"
  keys "$key"
  local tries=0
  while :; do
    local now
    now=$(screen_text)
    if [[ -n "$next" ]]; then
      grep -qF -- "$next" <<<"$now" && return 0
    else
      grep -qF -- "$prompt" <<<"$now" || return 0
    fi
    sleep 0.2
    tries=$((tries + 1))
    if ((tries % 15 == 0)) && grep -qF -- "$prompt" <<<"$now"; then keys "$key"; fi
    ((tries < 150)) || fail "the game did not move on from: $prompt"
  done
}

# Runs the unpacked game in a directory; its exit status lands in DIR/status,
# its standard error in DIR/stderr.
start_game() {
  local dir=$1
  printf '#!/bin/sh\ncd %q || exit 99\nREELIX_AUDIO=none REELIX_SPEECH= %q 2>stderr\necho $? >status.tmp && mv status.tmp status\n' \
    "$dir" "$game" >"$dir/run"
  chmod +x "$dir/run"
  keys "clear; $dir/run" Enter
}

wait_status() {
  local dir=$1
  for ((i = 0; i < 200; ++i)); do
    [[ -e "$dir/status" ]] && { cat "$dir/status"; return 0; }
    sleep 0.1
  done
  echo none
}

wait_for '$' 10
start_game "$play"
wait_for 'Welcome to my favorite casino.'
wait_for 'or press M for more information about the game.'
screen_text | grep -qF '  2 to 1 for a CHERRY  in the left window' ||
  fail "the pay table does not show the shipped names: $(screen_text)"
answer 'or press M for more information about the game.' n \
  'OK, and how much money did you bring with you, to lose ?'
keys 5 Enter
answer 'Press #1 for keyboard or #2 for joystick' 1
answer 'Press Enter to insert coin or ESC to cash out' Escape
wait_for 'Press E to Exit the casino'
keys E
status=$(wait_status "$play")
[[ $status == 0 ]] || fail "the installed game ended with status $status, not 0"
[[ ! -e "$play/smile.bat" ]] || fail "smile.bat was left behind"

# Without the wheel file: the report, a key, status 255 and the way out.
start_game "$empty"
wait_for 'File not found in opening /'
wait_for 'Hit any key to return to system'
sleep 0.5
keys x
status=$(wait_status "$empty")
[[ $status == 255 ]] || fail "a missing wheel file ended with status $status, not 255"
grep -qF "$empty/sltwheel.dat" "$empty/stderr" ||
  fail "standard error does not name the file: $(cat "$empty/stderr")"
grep -qF "/usr/share/reelix" "$empty/stderr" ||
  fail "standard error does not name the sample files' place: $(cat "$empty/stderr")"
echo "the package: ok"
