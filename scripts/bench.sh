#!/usr/bin/env bash
# Benchmarks (figures, not tests): one recording session under Wine, then
# the cost of the journals' sampling with the real probes.
# Usage: scripts/bench.sh [minutes]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-bench.XXXXXX)
source scripts/wine-env.sh "$work/wine"
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_recording.py "${1:-3}"
echo "journals, with the real probes:"
wine build/windows/tests/bench/bench_journals.exe
echo "daily report, pictures by the bundled encoder:"
wine build/windows/tests/bench/bench_report.exe "$(winepath -w build/windows/src/gravador-tavu-ffmpeg.exe)" \
  "$(winepath -w "$work")"
echo "a moment's link, click to player, on 15-minute recordings:"
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_moment.py
echo "search and export across a year of journals:"
wine build/windows/tests/bench/bench_search.exe "$(winepath -w "$work")"
wineserver -k 2>/dev/null || true
rm -rf "$work"
