#!/usr/bin/env bash
# The atomic write killed by force at random moments, 1000 times natively
# (SIGKILL) and 1000 times under Wine (TerminateProcess): after every kill the
# file must hold one whole version, never an older one, and no temporary file
# may accumulate. Prints the counts of both runs (the test command runs a
# short version of each).
# Usage: scripts/killed-writers.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
scripts/setup.sh
scripts/build.sh native >/dev/null
scripts/build.sh windows >/dev/null
work=$(mktemp -d /tmp/gravador-killed-writers.XXXXXX)
mkdir -p "$work/native" "$work/windows"
status=0
echo "native (SIGKILL):"
nice -n 15 build/native/tests/tools/killed-writer kill "$kills" "$work/native" 20 || status=1
source scripts/wine-env.sh "$work/wine"
echo "under Wine (TerminateProcess):"
nice -n 15 wine build/windows/tests/tools/killed-writer.exe kill "$kills" "Z:$work/windows" 100 || status=1
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
