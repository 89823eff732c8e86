#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build and the tests need, only those missing.
# Uses sudo when not run as root; does nothing when everything is present.
set -euo pipefail

# What is installed depends on the purpose: `build` (the default: enough to
# build and play), `web` (also emscripten for the browser build, and node),
# `test` (also what the tests drive: tmux, a private speech-dispatcher,
# espeak-ng, sox, the browser build and chromium with the pinned npm packages
# of the browser tests), `fuzz` (also clang and its fuzzer runtime).
purpose="${1:-build}"
packages=(
  g++ cmake make pkg-config
  libncurses-dev
  libsdl2-dev
  console-data
  libgtest-dev libgmock-dev libbenchmark-dev
)
web_packages=(emscripten node-acorn nodejs)
case "$purpose" in
  build) ;;
  web) packages+=("${web_packages[@]}") ;;
  test)
    packages+=(tmux speech-dispatcher espeak-ng sox "${web_packages[@]}" chromium)
    # npm comes with some builds of nodejs; Debian's own is a package of its own.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  *) echo "usage: $0 [build|web|test|fuzz]" >&2; exit 2 ;;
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
  if [ ! -d "$dir/node_modules/playwright-core" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' npm packages (npm ci in tests/web)"
    (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Not root and no sudo: please install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
npm_packages
