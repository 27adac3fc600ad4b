#!/usr/bin/env bash
# Takes again the screenshots of the user's guide (docs/img/*.png) under Wine:
# installer pages, start notice, tray menu while recording, paused and off,
# the settings window, the day's report, uninstaller pages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-guia.XXXXXX)
source scripts/wine-env.sh "$work/wine"  # the display; the shots use a prefix of their own
GT_BUILD="$PWD/build/windows" GT_SHOTS="$work/shots" python3 tests/e2e/guide_shots.py
wineserver -k 2>/dev/null || true
rm -rf "$work"
