#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Packs PNG pictures of the icon, each square and at most 256 pixels, into a
# Windows icon file (.ico), which holds them as they are.
# usage: windows-icon.sh OUT.ico PNG...
set -euo pipefail
out="${1:?usage: $0 OUT.ico PNG...}"
shift
(($# > 0)) || { echo "usage: $0 OUT.ico PNG..." >&2; exit 2; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
# A PNG's width, from its header.
width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
{
  le16 0
  le16 1
  le16 $#
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    w=$(width "$png")
    ((w >= 1 && w <= 256)) || { echo "$png: $w pixels wide, not 1 to 256" >&2; exit 1; }
    size=$(stat -c %s "$png")
    # A width or height of 256 is written as 0.
    printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((w & 255)))\\x00\\x00"
    le16 1
    le16 32
    le32 "$size"
    le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$out.new"
mv "$out.new" "$out"
