#!/usr/bin/env bash
# Every case of the encoder that misbehaves (tests/e2e/test_misbehaving_encoder.py),
# including those that wait for the 90 s stall watch, which the test command
# leaves out; prints what the program did, the encoders left and its peak
# memory for each. About eight minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows >/dev/null
work=$(mktemp -d /tmp/gravador-misbehaving.XXXXXX)
source scripts/wine-env.sh "$work/wine"
status=0
GT_BUILD="$PWD/build/windows" GT_SHOTS="$work/shots" GT_SLOW=1 \
  nice -n 15 python3 tests/e2e/test_misbehaving_encoder.py || status=$?
wineserver -k 2>/dev/null || true
rm -rf "$work"
exit $status
