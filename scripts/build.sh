#!/usr/bin/env bash
# Builds one preset ("native" or "windows"); the Windows build gets the
# encoder beside the program as gravador-tavu-ffmpeg.exe, and the installer
# build/windows/installer/GravadorTavu-1.5.0-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
[ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
# A Windows build folder configured before scripts/setup.sh had made the
# encoder or the screen-text reader learns of them here: the build and the
# installer take in what is there when they are configured.
if [ "$preset" = windows ]; then
  for made in .cache/encoder/codificador.txt .cache/reader/.done; do
    if [ -e "$made" ] && [ "$made" -nt "build/$preset/CMakeCache.txt" ]; then
      cmake --preset "$preset" >/dev/null
      break
    fi
  done
fi
cmake --build --preset "$preset"
if [ "$preset" = windows ]; then
  cmp -s .cache/encoder/gravador-tavu-ffmpeg.exe build/windows/src/gravador-tavu-ffmpeg.exe ||
    cp .cache/encoder/gravador-tavu-ffmpeg.exe build/windows/src/gravador-tavu-ffmpeg.exe
  # The screen-text reader's models beside it (scripts/build-reader.sh).
  if [ -d .cache/reader/tessdata ]; then
    mkdir -p build/windows/src/modelos
    cp -u .cache/reader/tessdata/*.traineddata build/windows/src/modelos/
  fi
  # The installer comes with the build (installer/CMakeLists.txt); a build
  # folder configured before makensis was installed learns of it here.
  setup=build/windows/installer/GravadorTavu-1.5.0-setup.exe
  if [ ! -f "$setup" ] && command -v makensis >/dev/null; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows
  fi
fi
