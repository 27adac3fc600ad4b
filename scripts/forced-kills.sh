#!/usr/bin/env bash
# Kills the program by force (taskkill /F) at random moments of its recording
# under Wine and prints the seconds of video each kill cost.
# Usage: scripts/forced-kills.sh [rounds] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-kills.XXXXXX)
source scripts/wine-env.sh "$work/wine"
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_forced_kills.py "$@"
wineserver -k 2>/dev/null || true
rm -rf "$work"
