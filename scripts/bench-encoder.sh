#!/usr/bin/env bash
# The encoder's command line before its zero-latency change next to the one
# the program builds now, recording the same desktop at the same time, quiet
# and then busy: CPU time and bytes per hour of each.
# Usage: scripts/bench-encoder.sh [minutes per phase, 10 by default]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-bench-encoder.XXXXXX)
source scripts/wine-env.sh "$work/wine"
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_encoder_args.py "${1:-10}"
wineserver -k 2>/dev/null || true
rm -rf "$work"
