#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The include check between the rooms of src/: the tree as it stands passes, and
# a copy with one wrong include planted fails with a line naming the file and
# the rule.
set -euo pipefail
cmake="$1" root="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
check() { "$cmake" -DSOURCE_DIR="$1" -P "$root/cmake/layers.cmake" >"$work/out" 2>&1; }

check "$root/src" || { cat "$work/out" >&2; fail "the tree crosses a layer"; }

# file to plant in | header it includes | words of the rule the message gives
while IFS='|' read -r file header rule; do
  rm -rf "$work/src" && cp -r "$root/src" "$work/src"
  printf '#include "%s"\n' "$header" >>"$work/src/$file"
  if check "$work/src"; then fail "$file including $header passed"; fi
  grep -qF "src/$file includes \"$header\": $rule" "$work/out" ||
    { cat "$work/out" >&2; fail "no line naming $file and the rule '$rule'"; }
done <<'TABLE'
hosts/window/window_keys.cpp|game/game.h|a host never includes a game header
hosts/terminal/key_decoder.h|hosts/window/window_keys.h|a host never includes a game header, another host
console/text.cpp|hosts/terminal/key_decoder.h|the console layer includes only its own headers
machine/reels.cpp|pixel/vga.h|the game's rooms include only the console layer and each other
controls/controls.cpp|game/game.h|the machine, the cabinet and the controls include the visit
devices/sdl/sdl_speaker.cpp|game/game.h|a device builds on the console layer
pixel/vga.cpp|commands/pager.h|the pixel screen builds on the console layer alone
commands/pager.cpp|app/command_line.h|only app/ may include app/
TABLE
echo "layers: the tree passes and every planted include is caught"
