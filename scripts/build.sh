#!/usr/bin/env bash
# Builds one preset ("native" or "windows"); the Windows build gets the
# encoder beside the program as gravador-tavu-ffmpeg.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
[ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
if [ "$preset" = windows ]; then
  cmp -s .cache/ffmpeg/ffmpeg.exe build/windows/src/gravador-tavu-ffmpeg.exe ||
    cp .cache/ffmpeg/ffmpeg.exe build/windows/src/gravador-tavu-ffmpeg.exe
fi
