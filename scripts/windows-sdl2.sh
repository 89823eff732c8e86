#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds SDL2.dll for Windows from Debian's own libsdl2 source package (fetched
# by apt-get source, with Debian's patches applied) with the mingw-w64
# toolchain, into FOLDER/prefix (headers, import library and the DLL). Done
# once: a folder that holds the DLL already is left as it is.
# usage: windows-sdl2.sh FOLDER
set -euo pipefail
folder="${1:?usage: $0 FOLDER}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
prefix="$folder/prefix"
if [ -f "$prefix/bin/SDL2.dll" ] && [ -f "$prefix/include/SDL2/SDL.h" ]; then
  exit 0
fi
source_dir="$(find "$folder/source" -maxdepth 1 -mindepth 1 -type d -name "libsdl2-*" 2>/dev/null | head -n 1 || true)"
if [ -z "$source_dir" ]; then
  echo "Fetching Debian's libsdl2 source package"
  rm -rf "$folder/source"
  mkdir -p "$folder/source"
  (cd "$folder/source" && apt-get source -qq libsdl2 >/dev/null) || {
    echo "apt-get source libsdl2 failed: run scripts/setup-deps.sh windows (it lists the deb-src sources)" >&2
    exit 1
  }
  source_dir="$(find "$folder/source" -maxdepth 1 -mindepth 1 -type d -name 'libsdl2-*' | head -n 1)"
fi
echo "Building SDL2.dll from $(basename "$source_dir")"
# Only what the game uses: sound, joysticks, the window and its events. The
# C runtime is linked in, so SDL2.dll needs no other DLL of mingw's.
cmake -S "$source_dir" -B "$folder/build" --toolchain "$here/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF \
  -DSDL_HIDAPI=ON -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF \
  -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc" >"$folder/configure.log" 2>&1 || {
  tail -n 30 "$folder/configure.log" >&2
  exit 1
}
cmake --build "$folder/build" -j "${JOBS:-6}" >"$folder/build.log" 2>&1 || {
  tail -n 30 "$folder/build.log" >&2
  exit 1
}
cmake --install "$folder/build" >/dev/null
${REELIX_STRIP:-x86_64-w64-mingw32-strip} "$prefix/bin/SDL2.dll"
