#!/usr/bin/env bash
# scripts/setup-deps.sh against stand-ins for dpkg-query (nothing is installed)
# and apt-get (which only notes what it is asked): each purpose installs what it
# needs and nothing more, every apt-get waits for a dpkg lock held by another,
# and an unknown purpose is refused.
# Arguments: the reelix binary (unused), the source directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init deps "$1" "$2"

stubs="$work/bin"
mkdir -p "$stubs"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt.log"\n' "$work" >"$stubs/apt-get"
printf '#!/bin/sh\necho 0\n' >"$stubs/id"
printf '#!/bin/sh\nexit 0\n' >"$stubs/npm"
chmod +x "$stubs"/*

# installs PURPOSE: the packages the script asks apt-get to install.
installs() {
  rm -f "$work/apt.log"
  PATH="$stubs:$PATH" bash "$src/scripts/setup-deps.sh" "$1" >"$work/out.log" 2>&1 ||
    fail "setup-deps.sh $1 failed: $(cat "$work/out.log")"
  [[ -s "$work/apt.log" ]] || fail "setup-deps.sh $1 asked apt-get for nothing"
  while read -r line; do
    [[ $line == *"DPkg::Lock::Timeout="* ]] || fail "apt-get without waiting for the lock: $line"
  done <"$work/apt.log"
  grep ' install ' "$work/apt.log" | tr ' ' '\n' | grep -v '^-' | sed '1,/^install$/d'
}

build=$(installs build)
for p in g++ cmake libsdl2-dev libncurses-dev console-data; do
  grep -qx "$p" <<<"$build" || fail "build does not install $p"
done
for p in libgtest-dev libgmock-dev tmux lintian chromium; do
  grep -qx "$p" <<<"$build" && fail "build installs $p, which only the tests need"
done

tests=$(installs test)
for p in libgtest-dev libgmock-dev tmux speech-dispatcher speech-dispatcher-espeak-ng espeak-ng lintian dpkg-dev xvfb xdotool imagemagick; do
  grep -qx "$p" <<<"$tests" || fail "test does not install $p"
done

package=$(installs package)
grep -qx dpkg-dev <<<"$package" || fail "package does not install dpkg-dev (dpkg-shlibdeps)"

for purpose in build test fuzz package web; do
  list=$(installs "$purpose")
  grep -qx libbenchmark-dev <<<"$list" && fail "$purpose installs libbenchmark-dev, which nothing uses"
done

status=0
PATH="$stubs:$PATH" bash "$src/scripts/setup-deps.sh" sometimes >/dev/null 2>&1 || status=$?
((status == 2)) || fail "an unknown purpose ended with status $status, not 2"
echo "setup-deps: ok"
