#!/usr/bin/env bash
# Sets up and runs the whole test suite: the native unit tests (with
# sanitizers), a few seconds of each fuzz target, then the Windows unit and
# platform tests and the end-to-end tests under Wine, in a fresh Wine prefix
# on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh native
ctest --preset native
scripts/build.sh fuzz
ctest --preset fuzz
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-test.XXXXXX)
source scripts/wine-env.sh "$work/wine"
export GT_BUILD="$PWD/build/windows" GT_SHOTS="$PWD/build/windows/shots"
status=0
ctest --preset windows || status=$?
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
