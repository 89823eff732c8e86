#!/usr/bin/env bash
# The Debian package as `make package` builds it (scripts/package.sh: debian/
# through dpkg-buildpackage, from a copy of the sources; only what it ships is
# compiled). Checked: built with no identity set, it names debian/control's
# maintainer and says so; one clear line for a maintainer in another shape; its fields (SDL and speech recommended, not depended on);
# lintian on the .changes (no error, no warning); the files it ships (the
# metainfo and desktop entry by the program's id, the icons at every size); the
# changelog's version against the build's; the stripped and hardened program.
# Then unpacked into a temporary root (dpkg-deb -x, nothing is installed on the
# machine), and the unpacked game played in tmux from a directory holding
# copies of its installed sample files: the door, a machine, Escape, E, status
# 0. Then the same binary in a directory without the wheel file: it plays in
# the casino folder, made with the package's samples; and where that cannot be
# made, the fatal report, and after it, on standard error, where the file was
# looked for and where the samples are.
# Arguments: the reelix binary (unused: the package builds its own), the source
# directory. Skips (77) without the Debian packaging tools or tmux.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for tool in dpkg-buildpackage dh dpkg-deb tmux; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (bash scripts/setup-deps.sh test installs it)"
    exit 77
  fi
done

e2e_init package "$1" "$2"

# ---- the package ----
# A maintainer given in another shape: one line, and nothing built.
if bash "$src/scripts/package.sh" "$work/bad" "nobody" >"$work/bad.out" 2>"$work/bad.err"; then
  fail "the package was built for a maintainer 'nobody'"
fi
[[ $(wc -l <"$work/bad.err") == 1 && ! -e "$work/bad" ]] ||
  fail "with a maintainer 'nobody': $(cat "$work/bad.out" "$work/bad.err")"

# As on a fresh machine: a tree that is no git checkout, no identity set
# anywhere. The package names debian/control's maintainer, and says so.
tree="$work/tree"
mkdir -p "$tree"
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=node_modules -cf - . | tar -C "$tree" -xf -
maintainer=$(sed -n 's/^Maintainer: *//p' "$src/debian/control")
env -u MAINTAINER -u DEBFULLNAME -u DEBEMAIL GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 JOBS=6 \
  bash "$tree/scripts/package.sh" "$work/pkg" >"$work/package.log" 2>"$work/package.err" ||
  fail "make package failed: $(cat "$work/package.log" "$work/package.err")"
grep -qF "names debian/control's maintainer, $maintainer" "$work/package.err" ||
  fail "make package did not say whom the package names: $(cat "$work/package.err")"
debs=("$work"/pkg/reelix_*_*.deb)
[[ -f "${debs[0]}" ]] || fail "no .deb was made: $(cat "$work/package.log")"
deb=${debs[0]}
changes=("$work"/pkg/reelix_*.changes)
# Only the game and the icons' program were linked.
linked=$(sed -n 's/.*Linking CXX executable \(.*\)/\1/p' "$work/pkg/build.log" | xargs -n1 basename | sort | xargs)
[[ $linked == "reelix reelix_icon" ]] || fail "the package's build linked: $linked"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == reelix ]] || fail "package name: $(field Package)"
[[ $(field Section) == games ]] || fail "section: $(field Section)"
for lib in libc6 libstdc++6 libgcc-s1 libtinfo6; do
  field Depends | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
# SDL and speech-dispatcher's library are loaded at run time: the terminal game
# plays without them.
field Depends | grep -q 'sdl\|speechd' && fail "Depends names a library loaded at run time: $(field Depends)"
for lib in libsdl2-2.0-0 libspeechd2; do
  field Recommends | grep -q "$lib" || fail "Recommends lacks $lib: $(field Recommends)"
done
field Built-Using | grep -q '^console-data (= ' || fail "Built-Using: $(field Built-Using)"
[[ $(field Maintainer) == "$maintainer" ]] || fail "the maintainer is not the given one: $(field Maintainer)"
version=$(sed -n 's/^project(reelix VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[[ $(field Version) == "$version" ]] ||
  fail "the package's version (debian/changelog) is $(field Version), the build's $version"

# Debian's checker finds no error and no warning (the overrides name the game's
# own spellings and its help document).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "${changes[0]}" >"$work/lintian.log" 2>&1 ||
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
share="$root/usr/share"
id=io.github.reelix.reelix
for f in "$game" "$samples/sltwheel.dat" "$samples/reelix.doc" "$share/man/man6/reelix.6.gz" \
  "$share/applications/$id.desktop" "$share/metainfo/$id.metainfo.xml" \
  "$share/doc/reelix/README.md.gz" "$share/doc/reelix/cabinet.png" "$share/doc/reelix/spin.png"; do
  [[ -e "$f" ]] || fail "the package lacks ${f#"$root"}"
done
[[ -x "$game" ]] || fail "the installed game is not executable"
# Each icon is as big as its folder says (a PNG's width and height are bytes
# 16 to 23).
for size in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/reelix.png"
  [[ -e "$icon" ]] || fail "the package lacks the ${size}-pixel icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')
  [[ "$w $h" == "$size $size" ]] || fail "the ${size}-pixel icon is $w x $h"
done
# The scalable icon beside them: an SVG of the same pixels.
svg="$share/icons/hicolor/scalable/apps/reelix.svg"
[[ -e $svg ]] || fail "the package lacks the scalable icon"
grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "the scalable icon is no SVG"
if command -v xmllint >/dev/null 2>&1; then xmllint --noout "$svg" || fail "the scalable icon is not well formed"; fi
grep -qx 'Icon=reelix' "$share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo launches another desktop entry"
grep -qF "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo lists no release $version"
# No made-up addresses: the project has none yet, and debian/README.source
# says so; the metainfo names its developer without one.
grep -qE '^(Homepage|Vcs-[A-Za-z]+):' "$src/debian/control" &&
  ! grep -qE '^(Homepage|Vcs-[A-Za-z]+): *https://' "$src/debian/control" &&
  fail "debian/control has an address that is not one"
grep -qE '^Homepage:' "$src/debian/control" || grep -qF 'no Homepage field' "$src/debian/README.source" ||
  fail "debian/control has no Homepage and debian/README.source does not say why"
grep -qF '<developer_name>' "$share/metainfo/$id.metainfo.xml" || fail "the metainfo names no developer"
grep -q '<url type="homepage">' "$share/metainfo/$id.metainfo.xml" ||
  grep -qF '<url type="homepage">' "$src/debian/README.source" ||
  fail "the metainfo has no homepage and debian/README.source does not say why"
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --pedantic --no-net "$share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$share/applications/$id.desktop" || fail "the desktop entry is not valid"
fi
# The installed README is the players': it starts with how to play the
# installed game, and nothing of building it from the sources.
first=$(zgrep -m1 '^## ' "$share/doc/reelix/README.md.gz")
[[ $first == '## Playing' ]] || fail "the installed README's first part is $first"
zgrep -qE 'make (play|test)|sources: begin' "$share/doc/reelix/README.md.gz" &&
  fail "the installed README tells how to build"
# The installed README shows the installed pictures.
zgrep -qF '](cabinet.png)' "$share/doc/reelix/README.md.gz" || fail "the README does not show cabinet.png"
zgrep -qF '](doc/' "$share/doc/reelix/README.md.gz" && fail "the README points into the source tree"
doc="$share/doc/reelix"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "the copyright file is not machine-readable"
[[ $(zcat "$doc/changelog.gz" | head -1) == "reelix ($version) "* ]] ||
  fail "the changelog's latest entry is not version $version: $(zcat "$doc/changelog.gz" | head -1)"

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
  warnings=$(zcat "$share/man/man6/reelix.6.gz" | groff -man -Tutf8 -ww -z 2>&1 || true)
  [[ -z "$warnings" ]] || fail "the manual page has warnings: $warnings"
fi

# The package's own autopkgtest, played on the unpacked package: a round to
# its result and the way out.
DOOR_ROOT=$root AUTOPKGTEST_TMP=$work/door bash "$src/debian/tests/door" >"$work/door.log" 2>&1 ||
  fail "debian/tests/door: $(cat "$work/door.log")"
grep -qF 'a round at a machine' "$work/door.log" || fail "debian/tests/door: $(cat "$work/door.log")"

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
hit_any_key
expect_status 0 'the installed game in the casino folder'
[[ ! -e "$empty/smile.bat" ]] || fail "smile.bat was left in the folder the game was started in"

# Nor a casino folder: the report, a key, status 255 and the way out.
start_game "$empty" "$no_casino"
wait_for 'File not found in opening /'
hit_any_key
expect_status 255 'a missing wheel file'
grep -qF "$empty/sltwheel.dat" "$empty/stderr" ||
  fail "standard error does not name the file: $(cat "$empty/stderr")"
grep -qF "/usr/share/games/reelix" "$empty/stderr" ||
  fail "standard error does not name the sample files' place: $(cat "$empty/stderr")"
echo "the package: ok"
