#!/usr/bin/env bash
# Installs everything that building, running and testing need on a Debian
# machine, and fetches the Windows FFmpeg. Quick when all is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

# Wine is installed without its recommendations, so the fonts it draws
# dialogs, menus and the taskbar with (its own Tahoma and the metric-compatible
# Liberation faces for Arial, Times and Courier) are named here: without them
# it falls back to whatever the machine has, and the desktop looks different
# from one machine to the next.
packages=(
  cmake ninja-build g++ python3 googletest nlohmann-json3-dev libfmt-dev unicode-data
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine fonts-liberation
  xvfb xdotool x11-utils imagemagick ffmpeg nsis pulseaudio chromium
  clang libclang-rt-14-dev
  tesseract-ocr tesseract-ocr-por  # the notices' end-to-end test reads them off the screen
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with a Node.js that was not installed from Debian's packages.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows FFmpeg (4.1 with gdigrab, dshow, libx264 and the segment muxer),
# from its npm package, kept in .cache/ and installed beside the program by
# scripts/build.sh.
ffmpeg=.cache/ffmpeg/ffmpeg.exe
if [ ! -s "$ffmpeg" ]; then
  echo "setup: fetching the Windows FFmpeg"
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --loglevel=error @ffmpeg-installer/win32-x64 >/dev/null && tar -xzf ./*.tgz package/ffmpeg.exe)
  mkdir -p "$(dirname "$ffmpeg")"
  mv "$tmp/package/ffmpeg.exe" "$ffmpeg"
  rm -rf "$tmp"
fi

# The screen-text reader's libraries and models (scripts/build-reader.sh).
scripts/build-reader.sh
