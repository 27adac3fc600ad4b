#!/usr/bin/env bash
# Installs everything that building, running and testing need on a Debian
# machine, and builds the Windows encoder from Debian's sources (a few
# minutes once per machine: scripts/build-encoder.sh keeps it in the user's
# cache folder). Quick when all is already there.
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
  xserver-xephyr openbox  # two monitors side by side, with a window manager (tests/e2e/test_two_monitors.py)
  clang libclang-rt-14-dev
  tesseract-ocr tesseract-ocr-por  # the notices' end-to-end test reads them off the screen
  nasm make pkg-config dpkg-dev xz-utils  # the encoder's build (scripts/build-encoder.sh)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows encoder: FFmpeg, x264 and Opus from Debian's source packages,
# cross-built with mingw-w64, in .cache/encoder/ (scripts/build.sh installs
# it beside the program, and the installer takes it from there).
scripts/build-encoder.sh

# The screen-text reader's libraries and models (scripts/build-reader.sh).
scripts/build-reader.sh
