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
# dpkg-dev and debhelper), `windows` (the cross compilers of the posix thread
# model, wine to run the tests, nsis for the installer, msitools, GoogleTest's
# sources, and the source lists apt needs to fetch Debian's libsdl2 source
# package, which the Windows build compiles into SDL2.dll).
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
  windows)
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis msitools)
    packages+=(googletest dpkg-dev zip unzip tmux xvfb xdotool)
    ;;
  *) echo "usage: $0 [build|web|test|fuzz|package|windows]" >&2; exit 2 ;;
esac

# The Windows build fetches Debian's libsdl2 source package with apt-get
# source, which needs the machine's sources listed for deb-src too: the same
# entries as its binary ones, so nothing but what the machine already uses.
src_list=/etc/apt/sources.list.d/reelix-deb-src.sources
need_src_list=false
if [ "$purpose" = windows ] && ! apt-get source --print-uris libsdl2 >/dev/null 2>&1; then
  need_src_list=true
fi
write_src_list() {
  local f deb822="" oneline=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    # Each stanza whose types include deb, again with the type deb-src.
    deb822+="$(awk '
      function flush() { if (isdeb && n) { for (i = 1; i <= n; i++) print buf[i]; print "" } n = 0; isdeb = 0 }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1; buf[++n] = "Types: deb-src"; next }
      { buf[++n] = $0 }
      END { flush() }' "$f")"$'\n\n'
  done
  # One-line entries (sources.list): each deb line again as deb-src.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "${src_list%.sources}.list" ] || continue
    oneline+="$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f")"$'\n'
  done
  if [ -z "${deb822//[$'\n']/}${oneline//[$'\n']/}" ]; then
    echo "No apt sources to derive deb-src entries from" >&2
    return 1
  fi
  echo "Listing the machine's apt sources for deb-src too (${src_list%.sources}.*)"
  if [ -n "${deb822//[$'\n']/}" ]; then
    printf '%s' "$deb822" | "${sudo[@]}" tee "$src_list" >/dev/null
  fi
  if [ -n "${oneline//[$'\n']/}" ]; then
    printf '%s' "$oneline" | "${sudo[@]}" tee "${src_list%.sources}.list" >/dev/null
  fi
}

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

if [ ${#missing[@]} -eq 0 ] && ! $need_src_list; then
  npm_packages
  exit 0
fi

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
if $need_src_list; then
  write_src_list
fi
"${sudo[@]}" apt-get "${lock[@]}" update -qq || true
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
npm_packages
