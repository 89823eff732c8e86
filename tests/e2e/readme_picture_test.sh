#!/usr/bin/env bash
# The picture of the game in README.md is the one the game draws today: the
# picture tool's output must stand unchanged between the README's markers.
# Arguments: the reelix binary, the source directory.
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")
tool="$(dirname "$bin")/screen_picture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$src/data/sltwheel.dat" >"$work/drawn"

# The lines between the opening and the closing fence of the picture block.
awk '
  /<!-- screen_picture: begin -->/ { inside = 1; next }
  /<!-- screen_picture: end -->/ { inside = 0 }
  inside && /^```/ { fence++; next }
  inside && fence == 1 { print }
'  "$src/README.md" >"$work/shown"

if [[ ! -s "$work/shown" ]]; then
  echo "README.md has no picture block" >&2
  exit 1
fi
if ! diff -u "$work/shown" "$work/drawn"; then
  echo "the picture in README.md is out of date; redraw it with" >&2
  echo "  build/screen_picture data/sltwheel.dat README.md" >&2
  exit 1
fi
echo "the README picture: ok"
