#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build and the tests need, only those missing.
# Uses sudo when not run as root; does nothing when everything is present.
set -euo pipefail

# What is installed depends on the purpose: `build` (the default: enough to
# build and play the game), `web` (also emscripten and node for the browser
# build), `test` (also GoogleTest and what the tests drive: tmux, a private
# speech-dispatcher with its espeak-ng voice, sox, the package tools with
# lintian and the AppStream and desktop-entry checkers, Xvfb, xdotool,
# ImageMagick and xprop for the window, the browser build, chromium and firefox-esr
# with the browser tests' pinned npm packages, and sudo, to try the set-up as a
# user who is not root), `fuzz` (also clang and its fuzzer runtime),
# `package` (also what dpkg-buildpackage needs for debian/: build-essential,
# dpkg-dev and debhelper).
purpose="${1:-build}"
packages=(
  g++ cmake make pkg-config
  libncurses-dev
  libsdl2-dev
  console-data zlib1g-dev
)
web_packages=(emscripten node-acorn nodejs)
case "$purpose" in
  build) ;;
  web) packages+=("${web_packages[@]}") ;;
  test)
    packages+=(libgtest-dev libgmock-dev)
    packages+=(tmux speech-dispatcher speech-dispatcher-espeak-ng espeak-ng sox)
    packages+=(build-essential dpkg-dev debhelper lintian appstream desktop-file-utils)
    # The window's test: a display of its own, a typist and screenshots.
    packages+=(xvfb xdotool imagemagick x11-utils)
    packages+=(sudo)
    packages+=("${web_packages[@]}" chromium firefox-esr)
    # npm comes with some builds of nodejs; Debian's own is a package of its own.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  package) packages+=(build-essential dpkg-dev debhelper) ;;
  *) echo "usage: $0 [build|web|test|fuzz|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The browser tests' npm packages, exactly as locked; no browser is downloaded.
npm_packages() {
  [ "$purpose" = test ] || return 0
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/web" && pwd)"
  if [ ! -d "$dir/node_modules/puppeteer-core" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' npm packages (npm ci in tests/web)"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
# apt-get never stops on a question (console-data asks for a keymap): sudo
# drops DEBIAN_FRONTEND from the environment, so it is given on the command line.
if [ "$(id -u)" -eq 0 ]; then
  sudo=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "Not root and no sudo: as root, run apt-get install ${missing[*]}" >&2
  exit 1
fi
# Another apt or dpkg at work (an unattended upgrade) holds the lock: wait for it.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq || true
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
npm_packages
