#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program's icon is the icon tool's drawing at the sizes Windows
# shows, packed by scripts/windows-icon.sh. To bring it up to date:
#   scripts/windows-icon.sh data/windows/reelix.ico build/icons/{16x16,...}/reelix.png
# Arguments: reelix_icon, the source directory.
set -euo pipefail
icon_tool=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 24 32 48 64 256; do
  "$icon_tool" "$size" "$work/$size.png"
  pngs+=("$work/$size.png")
done
bash "$src/scripts/windows-icon.sh" "$work/reelix.ico" "${pngs[@]}"
cmp "$work/reelix.ico" "$src/data/windows/reelix.ico" ||
  { echo "data/windows/reelix.ico is not the icon tool's drawing: pack it anew" >&2; exit 1; }
