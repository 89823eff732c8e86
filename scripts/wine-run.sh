#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one Windows program under wine in a wine prefix of its own, and ends that
# prefix's wine server afterwards, so that runs side by side never share one.
# Each prefix is a copy of a template made once (about four seconds) in
# $REELIX_WINE_PREFIXES (default: a folder in /tmp). REELIX_WINE_PREFIX names a
# prefix to use and keep instead (a test that looks into it afterwards);
# REELIX_WINE_WAIT=1 waits for every program started in the prefix to end (an
# uninstaller that goes on in a copy of itself) before the server is ended.
# Exits 77 (skipped) where wine is missing.
set -uo pipefail
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
if [ ! -x "$wine" ] || [ ! -x "$server" ]; then
  echo "wine64 is not installed: skipped" >&2
  exit 77
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration, no mono or gecko installer dialogs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"
root="${REELIX_WINE_PREFIXES:-${TMPDIR:-/tmp}/reelix-wine-$(id -u)}"
mkdir -p "$root"
template="$root/template"
(
  flock 9
  if [ ! -f "$template/system.reg" ]; then
    rm -rf "$template"
    WINEPREFIX="$template" "$wine" wineboot --init >/dev/null 2>&1
    WINEPREFIX="$template" "$server" -w
  fi
) 9>"$root/template.lock"

keep=false
if [ -n "${REELIX_WINE_PREFIX:-}" ]; then
  export WINEPREFIX="$REELIX_WINE_PREFIX"
  keep=true
  [ -f "$WINEPREFIX/system.reg" ] || { mkdir -p "$WINEPREFIX" && cp -a "$template/." "$WINEPREFIX/"; }
else
  WINEPREFIX="$(mktemp -d "$root/run.XXXXXX")"
  export WINEPREFIX
  cp -a "$template/." "$WINEPREFIX/"
fi
end() {
  [[ ${REELIX_WINE_WAIT:-} != 1 ]] || timeout 120 "$server" -w 2>/dev/null
  "$server" -k 2>/dev/null
  "$server" -w 2>/dev/null
  $keep || rm -rf "$WINEPREFIX"
}
trap end EXIT
# Ctrl-C in the terminal reaches wine too, which makes it the program's:
# this script waits for the program to end as it will.
trap ':' INT
trap 'exit 143' TERM HUP
# A program in a terminal, or in a prefix that is kept, runs as it is.
if [ -t 1 ] || [ -t 2 ] || $keep; then
  "$wine" "$@"
  exit
fi
# Otherwise (a test program under ctest) a run that fails with no output at
# all is wine failing to start the program, as it now and then does with many
# prefixes starting at once: the program is started once more, in a fresh copy
# of the prefix. A program that fails says something first.
out=$(mktemp)
err=$(mktemp)
"$wine" "$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine ended with status $status before the program said anything: started again" >&2
  "$server" -k 2>/dev/null
  "$server" -w 2>/dev/null
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  cp -a "$template/." "$WINEPREFIX/"
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
