#!/usr/bin/env bash
# The pictures of the game in README.md are the ones the game draws today: the
# picture tool's text must stand unchanged between the README's markers, and
# its colour picture and animated round in doc/ must be byte for byte the same.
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

# The colour picture and the animated round in doc/, which the README shows, are
# the ones the tool draws today, and the animation stays small.
for picture in cabinet:--png spin:--spin; do
  name=${picture%%:*} option=${picture#*:}
  "$tool" "$src/data/sltwheel.dat" "$option" "$work/$name.png"
  grep -qF "(doc/$name.png)" "$src/README.md" || fail "README.md does not show doc/$name.png"
  cmp -s "$work/$name.png" "$src/doc/$name.png" ||
    fail "doc/$name.png is out of date; redraw it with" \
      "build/screen_picture data/sltwheel.dat $option doc/$name.png (or make pictures)"
done
size=$(stat -c %s "$src/doc/spin.png")
((size < 400000)) || fail "doc/spin.png has grown to $size bytes"
echo "the README pictures: ok"
