#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The walls between the rooms of src/, as the build holds them: in a copy of the
# tree, each kind of wrong include is planted in turn, and the build of one
# target stops with the one line that names the file, the header and the rule.
# Usage: layers_test.sh <cmake> <source tree>
set -euo pipefail
cmake="$1" root="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
jobs=4

# A copy of the sources, configured once.
copy() {
  mkdir -p "$1"
  tar -C "$root" --exclude='./build*' --exclude=node_modules --exclude=.git -cf - . | tar -C "$1" -xf -
}
copy "$work/tree"
tree="$work/tree"
"$cmake" -S "$tree" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug -DREELIX_TESTS=ON \
  -DREELIX_WEB_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the copy does not configure"; }

# expect <build folder> <target> <line>: the build stops, and says the line.
expect() {
  if "$cmake" --build "$1" --target "$2" -j "$jobs" >"$work/out" 2>&1; then
    fail "building $2 passed; expected: $3"
  fi
  grep -qF -- "$3" "$work/out" || { tail -n 30 "$work/out" >&2; fail "no line: $3"; }
}
# plant <file of the copy> <line>: adds the line, keeping the file to put back.
plant() { cp "$tree/$1" "$work/kept"; printf '%s\n' "$2" >>"$tree/$1"; }
unplant() { cp "$work/kept" "$tree/$1"; }

game_rule="the room game includes only its own headers and those of the rooms in its DEPENDS"
for form in '"pixel/vga.h"' '"../pixel/vga.h"' '<pixel/vga.h>' '"./pixel/vga.h"'; do
  plant src/game/program.cpp "#include $form"
  expect "$work/build" reelix_game "src/game/program.cpp: includes src/pixel/vga.h: $game_rule"
  unplant src/game/program.cpp
done

# A header of neither a room nor the system.
plant src/game/summary.cpp '#include "../../tests/support/edge_finder.h"'
expect "$work/build" reelix_game \
  "src/game/summary.cpp: includes tests/support/edge_finder.h: a header outside every room"
unplant src/game/summary.cpp

# Built for the tests only.
plant src/console/text.cpp '#include "hosts/terminal/key_decoder.h"'
expect "$work/build" reelix_tests "src/console/text.cpp: includes src/hosts/terminal/key_decoder.h: the room console includes only its own headers"
unplant src/console/text.cpp
plant tests/console/text_test.cpp '#include "../../src/hosts/window/window_keys.h"'
expect "$work/build" reelix_tests "tests/console/text_test.cpp: includes src/hosts/window/window_keys.h: the program console_tests includes only the headers of the rooms it links"
unplant tests/console/text_test.cpp

# A new folder that is no room, and the same folder made a room that names
# only the console layer.
mkdir -p "$tree/src/hosts/sound"
printf '#include "game/game.h"\n#include "hosts/terminal/terminal_host.h"\n' >"$tree/src/hosts/sound/sound.cpp"
expect "$work/build" reelix_game "src/hosts/sound/sound.cpp: the folder src/hosts/sound is no room"
printf 'reelix_room(NAME sound SOURCES sound.cpp DEPENDS console)\n' >"$tree/src/hosts/sound/CMakeLists.txt"
cp "$tree/src/CMakeLists.txt" "$work/kept_lists"
echo 'add_subdirectory(hosts/sound)' >>"$tree/src/CMakeLists.txt"
printf '#include "../../game/game.h"\n#include "../terminal/terminal_host.h"\n' >"$tree/src/hosts/sound/sound.cpp"
"$cmake" "$work/build" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "the room sound does not configure"; }
sound_rule="the room sound includes only its own headers and those of the rooms in its DEPENDS"
expect "$work/build" reelix_sound "src/hosts/sound/sound.cpp: includes src/game/game.h: $sound_rule"
printf '#include "../terminal/terminal_host.h"\n' >"$tree/src/hosts/sound/sound.cpp"
expect "$work/build" reelix_sound \
  "src/hosts/sound/sound.cpp: includes src/hosts/terminal/terminal_host.h: $sound_rule"
rm -rf "$tree/src/hosts/sound"
cp "$work/kept_lists" "$tree/src/CMakeLists.txt"

# A header at the top of src/ that includes a host's, included from the game.
printf '#include "hosts/terminal/terminal_host.h"\n' >"$tree/src/common.h"
plant src/game/program.cpp '#include "../common.h"'
expect "$work/build" reelix_game "src/common.h: src/ itself is no room"
rm "$tree/src/common.h"
unplant src/game/program.cpp

# The browser build, when emscripten is here.
if command -v emcmake >/dev/null; then
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  plant src/hosts/web/web_host.cpp '#include "../../game/game.h"'
  emcmake "$cmake" -S "$tree" -B "$work/web" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "the copy's browser build does not configure"; }
  expect "$work/web" reelix_web \
    "src/hosts/web/web_host.cpp: includes src/game/game.h: the room web includes only its own headers"
  unplant src/hosts/web/web_host.cpp
else
  echo "layers: no emscripten here, the browser build's case is left out"
fi
echo "layers: every planted include stops the build with its line"
