#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The installer under wine, silently (/S): the program, SDL2.dll, the samples,
# the README and the licence in Program Files, the Start menu entry, the entry
# in the list of installed programs; the installed program runs. The silent
# uninstaller removes all of it and leaves the player's casino folder.
# Skipped (status 77) where wine is missing.
# Arguments: scripts/wine-run.sh, the installer.
set -euo pipefail
wine_run=$(realpath "$1")
installer=$(realpath "$2")
[[ -x /usr/lib/wine/wine64 ]] || { echo "SKIP: no wine"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/reelix-installer-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export REELIX_WINE_PREFIX=$work/prefix
cd "$work"
"$wine_run" "$installer" /S || fail "the installer ended with status $?"
program="$work/prefix/drive_c/Program Files/Reelix"
for f in reelix.exe SDL2.dll sltwheel.dat reelix.doc README.txt COPYING.txt uninstall.exe; do
  [[ -f $program/$f ]] || fail "not installed: $f"
done
link="$work/prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Reelix.lnk"
[[ -f $link ]] || fail "no Start menu entry"
key='Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Reelix'
grep -q "$key" "$work/prefix/system.reg" || fail "not among the installed programs"
version=$("$wine_run" "C:\\Program Files\\Reelix\\reelix.exe" --version | head -1 | tr -d '\r')
[[ $version == "reelix "* ]] || fail "the installed program does not run: $version"

# The player's casino folder is theirs.
local_app=$(find "$work/prefix/drive_c/users" -maxdepth 4 -type d -path '*/AppData/Local' | head -1)
mkdir -p "$local_app/Reelix"
echo "RAVEN" >"$local_app/Reelix/sltwheel.dat"

REELIX_WINE_WAIT=1 "$wine_run" "C:\\Program Files\\Reelix\\uninstall.exe" /S ||
  fail "the uninstaller ended with status $?"
[[ ! -e $program ]] || fail "left behind: $(find "$program" | head -5)"
[[ ! -e $link ]] || fail "the Start menu entry is left"
! grep -q "$key" "$work/prefix/system.reg" || fail "still among the installed programs"
[[ -f $local_app/Reelix/sltwheel.dat ]] || fail "the player's casino folder went too"
echo "PASS"
