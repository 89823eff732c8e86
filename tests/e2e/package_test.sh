#!/usr/bin/env bash
# The Debian package: built with CPack from the sources for the prefix /usr,
# checked by lintian (no error, no warning) and for its copyright file,
# changelog, stripped and hardened program and configured maintainer; then
# unpacked into a temporary root (dpkg-deb -x, nothing is installed on the
# machine), and the unpacked game played in tmux from a directory holding copies
# of its installed sample files: the door, a machine, Escape, E, status 0. Then
# the same binary in a directory without the wheel file: it plays in the
# casino folder, made with the package's samples; and where that cannot be
# made, the fatal report, and after it, on standard error, where the file was
# looked for and where the samples are.
# Arguments: the reelix binary (unused: the package builds its own), the source
# directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for tool in dpkg-deb cpack cmake tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 0
  fi
done

e2e_init package "$1" "$2"

# ---- the package ----
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DREELIX_TESTS=OFF "-DREELIX_MAINTAINER=Reelix Tester <tester@reelix.example.org>" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$work/build" -j 6 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; fail "build failed"; }
(cd "$work/build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/build/reelix_*.deb)
[[ -f "${debs[0]}" ]] || fail "no .deb was made"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == reelix ]] || fail "package name: $(field Package)"
[[ $(field Section) == games ]] || fail "section: $(field Section)"
for lib in libc6 libstdc++6 libgcc-s1 libtinfo6 libsdl2-2.0-0; do
  field Depends | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
field Recommends | grep -q 'libspeechd2' || fail "Recommends lacks libspeechd2: $(field Recommends)"
[[ $(field Maintainer) == 'Reelix Tester <tester@reelix.example.org>' ]] ||
  fail "the maintainer is not the configured one: $(field Maintainer)"

# Debian's checker finds no error and no warning (the overrides name the game's
# own spellings).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
elif [[ -n "${CI:-}" ]]; then
  fail "lintian is not installed (bash scripts/setup-deps.sh test installs it)"
else
  echo "lintian is not installed: the package is not checked by it"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
game="$root/usr/games/reelix"
samples="$root/usr/share/games/reelix"
for f in "$game" "$samples/sltwheel.dat" "$samples/reelix.doc" "$root/usr/share/man/man6/reelix.6.gz" \
  "$root/usr/share/applications/reelix.desktop" "$root/usr/share/icons/hicolor/48x48/apps/reelix.png" \
  "$root/usr/share/icons/hicolor/256x256/apps/reelix.png"; do
  [[ -e "$f" ]] || fail "the package lacks ${f#"$root"}"
done
[[ -x "$game" ]] || fail "the installed game is not executable"
doc="$root/usr/share/doc/reelix"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "the copyright file is not machine-readable"
grep -q '^License: GPL-2+' "$doc/copyright" || fail "the copyright file names no GPL-2+"
version=$(sed -n 's/^project(reelix VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[[ $(zcat "$doc/changelog.gz" | head -1) == "reelix ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version: $(zcat "$doc/changelog.gz" | head -1)"
[[ $(field Version) == "$version" ]] || fail "the package's version is $(field Version), not $version"

# Stripped, and built with the hardening flags: PIE, relro and now, the stack
# protector, fortified calls.
if command -v readelf >/dev/null 2>&1; then
  sections=$(readelf -S -W "$game") header=$(readelf -h "$game") segments=$(readelf -l -W "$game")
  dynamic=$(readelf -d -W "$game") symbols=$(readelf --dyn-syms -W "$game")
  grep -q '\.debug_info' <<<"$sections" && fail "the installed game is not stripped"
  grep -q 'DYN (Position-Independent Executable' <<<"$header" || fail "the game is not PIE"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "the game has no relro"
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "the game is not linked with now"
  grep -q '__stack_chk_fail@' <<<"$symbols" || fail "the game has no stack protector"
  grep -q '__[a-z]*_chk@' <<<"$symbols" || fail "the game calls no fortified functions"
fi
cmp -s "$samples/sltwheel.dat" "$src/data/sltwheel.dat" || fail "the installed wheel file differs"

# The installed manual page renders without a warning.
if command -v groff >/dev/null 2>&1; then
  warnings=$(zcat "$root/usr/share/man/man6/reelix.6.gz" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z "$warnings" ]] || fail "the manual page has warnings: $warnings"
fi

# ---- the unpacked game in a terminal ----
play="$work/play"
empty="$work/empty"
mkdir -p "$play" "$empty"
cp "$samples/sltwheel.dat" "$samples/reelix.doc" "$play/"
start_shell

# The unpacked game is the one run_game plays, from the folder the shell is in;
# its standard error lands in stderr there.
bin=$game
start_game() {
  keys "cd '$1' && clear" Enter
  E2E_REDIRECT="2>$1/stderr"
  run_game "${@:2}"
}

start_game "$play"
wait_for 'Welcome to my favorite casino.'
wait_for "$door_prompt"
screen_text | grep -qF '  2 to 1 for a CHERRY  in the left window' ||
  fail "the pay table does not show the shipped names"
sit_down n 5
answer "$coin_prompt" Escape
wait_for 'Press E to Exit the casino'
keys E
expect_status 0 'the installed game'
[[ ! -e "$play/smile.bat" ]] || fail "smile.bat was left behind"

# Without the wheel file: the casino folder, made with the package's samples.
start_game "$empty"
wait_for "$door_prompt"
cmp -s "$casino/sltwheel.dat" "$samples/sltwheel.dat" || fail "the casino folder has no samples"
answer "$door_prompt" d "$money_prompt"
keys C-c
wait_for 'Hit any key to return to system'
sleep 0.5
keys x
expect_status 0 'the installed game in the casino folder'
[[ ! -e "$empty/smile.bat" ]] || fail "smile.bat was left in the folder the game was started in"

# Nor a casino folder: the report, a key, status 255 and the way out.
start_game "$empty" "$no_casino"
wait_for 'File not found in opening /'
wait_for 'Hit any key to return to system'
sleep 0.5
keys x
expect_status 255 'a missing wheel file'
grep -qF "$empty/sltwheel.dat" "$empty/stderr" ||
  fail "standard error does not name the file: $(cat "$empty/stderr")"
grep -qF "/usr/share/games/reelix" "$empty/stderr" ||
  fail "standard error does not name the sample files' place: $(cat "$empty/stderr")"
echo "the package: ok"
