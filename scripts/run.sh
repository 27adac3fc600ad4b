#!/usr/bin/env bash
# Sets up, builds the Windows program and its installer, and runs the program
# under Wine, inside a virtual Windows desktop with a taskbar (on the current
# display, or on a virtual one when there is none: look at it with
# `import -window root x.png`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
echo "installer: build/windows/installer/GravadorTavu-1.5.0-setup.exe"
source scripts/wine-env.sh "${GT_WINEPREFIX:-$HOME/.local/share/gravador-tavu/wine}"
echo "running gravador-tavu.exe on display $DISPLAY (prefix $WINEPREFIX)"
exec wine explorer /desktop=shell,1280x720 build/windows/src/gravador-tavu.exe "$@"
