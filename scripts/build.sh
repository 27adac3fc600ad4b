#!/usr/bin/env bash
# Builds one preset ("native" or "windows"); the Windows build gets the
# encoder beside the program as gravador-tavu-ffmpeg.exe, and the installer
# build/windows/installer/GravadorTavu-1.5.0-setup.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
[ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
# A Windows build folder configured before scripts/setup.sh had built the
# screen-text reader's libraries learns of them here: otherwise it would go
# on building the program without its reader.
if [ "$preset" = windows ] && [ -f .cache/reader/lib/libtesseract53.a ] &&
  ! grep -q "gravador-tavu-leitor" "build/$preset/build.ninja"; then
  cmake --preset "$preset" >/dev/null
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
