#!/usr/bin/env bash
# scripts/setup-deps.sh against stand-ins for dpkg-query (nothing is installed)
# and apt-get (which only notes what it is asked): each purpose installs what it
# needs and nothing more, every apt-get waits for a dpkg lock held by another,
# and an unknown purpose is refused. Then, as a user who is not root, through
# the machine's own sudo (its default settings drop DEBIAN_FRONTEND): apt-get
# is still told never to ask (console-data asks for a keymap). As root the
# test makes such a user and a sudo rule of its own for the run, and takes
# both away again; it skips (77) where that cannot be done.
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

# ---- a user who is not root, through sudo ----
# A user who may use sudo without a password runs this part as root.
if [[ $(id -u) != 0 ]] && command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo -n bash "$0" "$1" "$2"
  exit
fi
if [[ $(id -u) != 0 ]] || ! command -v sudo >/dev/null || ! command -v useradd >/dev/null ||
  ! command -v visudo >/dev/null || ! command -v runuser >/dev/null ||
  ! sudo -l >/dev/null 2>&1 || ! grep -qs '^[@#]includedir /etc/sudoers.d' /etc/sudoers; then
  echo "skipped: the set-up as a user with sudo needs root, sudo with /etc/sudoers.d, useradd and runuser"
  exit 77
fi
user="reelix-deps-$$"
rule="/etc/sudoers.d/reelix-deps-$$"
made_rules=0
[[ -d /etc/sudoers.d ]] || { mkdir -m 0750 /etc/sudoers.d; made_rules=1; }
deps_cleanup() {
  rm -f "$rule"
  ((made_rules == 0)) || rmdir /etc/sudoers.d 2>/dev/null || true
  userdel "$user" 2>/dev/null || true
  e2e_cleanup
}
trap deps_cleanup EXIT
useradd --no-create-home --home-dir /nonexistent --shell /bin/sh "$user" ||
  fail "cannot make the user $user"
# A copy of the script and stand-ins the user can read; sudo runs apt-get
# from the stand-ins by its own path, its environment as Debian's sudo has it.
shared=$(mktemp -d /tmp/reelix-deps-user-XXXXXX)
trap 'rm -rf "$shared"; deps_cleanup' EXIT
mkdir -p "$shared/scripts" "$shared/bin"
cp "$src/scripts/setup-deps.sh" "$shared/scripts/"
printf '#!/bin/sh\nexit 1\n' >"$shared/bin/dpkg-query"
printf '#!/bin/sh\necho "$(id -u) DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"%s/apt.log"\n' "$shared" \
  >"$shared/bin/apt-get"
chmod -R a+rX "$shared"
chmod +x "$shared/bin"/*
printf 'Defaults:%s secure_path="%s:/usr/sbin:/usr/bin:/sbin:/bin"\n%s ALL=(root) NOPASSWD: ALL\n' \
  "$user" "$shared/bin" "$user" >"$work/rule"
visudo -cqf "$work/rule" || fail "the test's sudo rule is not valid"
install -m 0440 "$work/rule" "$rule"
runuser -u "$user" -- env -i PATH="$shared/bin:/usr/bin:/bin" HOME=/nonexistent \
  DEBIAN_FRONTEND=noninteractive bash "$shared/scripts/setup-deps.sh" build >"$work/user.log" 2>&1 ||
  fail "setup-deps.sh as $user failed: $(cat "$work/user.log")"
[[ -s $shared/apt.log ]] || fail "setup-deps.sh as $user ran no apt-get: $(cat "$work/user.log")"
while read -r line; do
  [[ $line == "0 DEBIAN_FRONTEND=noninteractive "* ]] ||
    fail "apt-get through sudo was not told never to ask: $line"
done <"$shared/apt.log"
echo "setup-deps: ok"
