#!/usr/bin/env bash
# Command lines that drop repeated frames, or convert the picture more
# cheaply, side by side with the program's own, recording the same desktop at
# the same time, still and then busy: CPU time, bytes per hour, frames kept,
# keyframe sizes and SSIM of each (tests/bench/bench_encoder_lines.py).
# Usage: scripts/bench-encoder-lines.sh [minutes per phase, 4 by default] [line,line,...] [empty]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-bench-lines.XXXXXX)
source scripts/wine-env.sh "$work/wine"
# Wine's server and the virtual display go with the run, however it ends.
trap 'wineserver -k 2>/dev/null || true; [ -z "${gt_xvfb_pid:-}" ] || kill "$gt_xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_encoder_lines.py "$@"
