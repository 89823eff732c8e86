#!/usr/bin/env bash
# The build step that compiles the console font in: it takes PSF1 and PSF2
# fonts of 8 x 16 glyphs (the same glyphs give the same array), checks the order
# of the glyphs where the font has a Unicode table, and refuses fonts it cannot
# use. The fonts are made from the one the build uses.
# Arguments: cmake, the font script, the console font (PSF1 with a Unicode table).
set -euo pipefail
cmake_bin=$1 script=$2 font=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

hex() { od -An -v -tx1 | tr -d ' \n'; }
unhex() { local h; h=$(cat); printf '%b' "$(sed 's/../\\x&/g' <<<"$h")"; }

gzip -dc "$font" >"$work/psf1.psf"
[[ $(head -c 2 "$work/psf1.psf" | hex) == 3604 ]] || { echo "FAIL: $font is not PSF1"; exit 1; }
glyphs=$(head -c 4100 "$work/psf1.psf" | tail -c 4096 | hex)

# The PSF1 table in UTF-8, one glyph a line (its sequences left out).
{ tail -c +4101 "$work/psf1.psf" | hex | fold -w4; echo; } | {
  entry=''
  while read -r u; do
    if [[ $u == ffff ]]; then
      unhex <<<"$entry" | iconv -f UTF-16LE -t UTF-8 | hex
      echo
      entry=''
      skip=0
    elif [[ $u == fffe ]]; then
      skip=1
    elif ((${skip:-0} == 0)); then
      entry+=$u
    fi
  done
} >"$work/utf8.txt"
(($(wc -l <"$work/utf8.txt") == 256)) || { echo "FAIL: the table has not 256 glyphs"; exit 1; }

# psf2 FLAGS [TABLE-FILE]: a PSF2 font of the glyphs, with the table given.
psf2() {
  {
    # Magic, version 0, a header of 32 bytes, the flags, 256 glyphs of 16 bytes,
    # 16 rows, 8 columns; little-endian.
    echo "72b54a86 00000000 20000000 0${1}000000 00010000 10000000 10000000 08000000" | tr -d ' '

    echo "$glyphs"
    if [[ -n ${2:-} ]]; then while read -r e; do echo "${e}ff"; done <"$2"; fi
  } | tr -d '\n' | unhex
}
psf2 1 "$work/utf8.txt" >"$work/psf2.psf"
psf2 0 >"$work/psf2-no-table.psf"
{ tail -n +2 "$work/utf8.txt"; head -n 1 "$work/utf8.txt"; } >"$work/rotated.txt"
psf2 1 "$work/rotated.txt" >"$work/psf2-rotated.psf"
{ echo 36040009; head -c $((256 * 9 * 2)) <<<"$glyphs"; } | tr -d '\n' | unhex >"$work/8x9.psf"
head -c 3000 "$work/psf1.psf" >"$work/short.psf"
echo "not a font at all" >"$work/text.psf"

# case FILE WANT: WANT is "ok" or a piece of the error.
run() {
  local file=$1 want=$2 out status=0
  out=$("$cmake_bin" -DFONT="$work/$file" -DOUT="$work/$file.cpp" -DWORK="$work/tmp" \
    -P "$script" 2>&1) || status=$?
  if [[ $want == ok ]]; then
    ((status == 0)) || fail "$file refused: $out"
    [[ $(grep -c '^    0x' "$work/$file.cpp" 2>/dev/null) == 256 ]] || fail "$file: not 256 glyphs"
  else
    ((status != 0)) || fail "$file accepted"
    [[ $(tr -s ' \n' ' ' <<<"$out") == *"$want"* ]] || fail "$file: '$want' not in: $out"
  fi
}
run psf1.psf ok
run psf2.psf ok
run psf2-no-table.psf ok
run psf2-rotated.psf "is not in code page 437 order (glyph 1)"
run 8x9.psf "has 8 x 9 glyphs; 8 x 16 are needed"
run short.psf "is cut short"
run text.psf "is not a PSF console font"
cp "$font" "$work/gz.psf.gz"
run gz.psf.gz ok
# The same glyphs, whatever the file: the arrays match but for the file's name.
for f in psf2.psf psf2-no-table.psf gz.psf.gz; do
  cmp -s <(tail -n +2 "$work/psf1.psf.cpp") <(tail -n +2 "$work/$f.cpp") 2>/dev/null ||
    fail "$f gives other glyphs than the PSF1 font"
done
((failures == 0)) && echo "console font step: ok"
exit $((failures > 0))
