#!/usr/bin/env bash
# Kills the program by force (taskkill /F) round after round under Wine with
# the real encoder (tests/bench/bench_forced_kills.py): at random moments of
# its recording, or just after a pause, a resume or a microphone switch from
# the tray. Prints the seconds of video each kill cost, and the counts of
# what the kills left behind: encoders left running, recordings that do not
# read, state and settings files that are not a version the program writes,
# journal lines that are not whole (each must be 0; the test command runs a
# few rounds in tests/e2e/test_forced_kills.py).
# Usage: scripts/forced-kills.sh [rounds] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-kills.XXXXXX)
source scripts/wine-env.sh "$work/wine"
status=0
GT_BUILD="$PWD/build/windows" GT_SHOTS="$work/shots" nice -n 10 python3 tests/bench/bench_forced_kills.py "$@" ||
  status=$?
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
