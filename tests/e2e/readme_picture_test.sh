#!/usr/bin/env bash
# The picture of the game in README.md is the one the game draws today: the
# picture tool's output must stand unchanged between the README's markers.
# Arguments: the reelix binary, the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init readme "$1" "$2"
tool="$(dirname "$bin")/screen_picture"

"$tool" "$src/data/sltwheel.dat" >"$work/drawn"

# The lines between the opening and the closing fence of the picture block.
awk '
  /<!-- screen_picture: begin -->/ { inside = 1; next }
  /<!-- screen_picture: end -->/ { inside = 0 }
  inside && /^```/ { fence++; next }
  inside && fence == 1 { print }
'  "$src/README.md" >"$work/shown"

[[ -s "$work/shown" ]] || fail "README.md has no picture block"
diff -u "$work/shown" "$work/drawn" ||
  fail "the picture in README.md is out of date; redraw it with" \
    "build/screen_picture data/sltwheel.dat README.md"
echo "the README picture: ok"
