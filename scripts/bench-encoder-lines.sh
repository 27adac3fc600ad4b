#!/usr/bin/env bash
# Command lines that drop repeated frames, or convert the picture more
# cheaply, side by side with the program's own, recording the same desktop at
# the same time, still and then busy: CPU time, bytes per hour, frames kept,
# keyframe sizes and SSIM of each (tests/bench/bench_encoder_lines.py).
# The line "4.1" is the program's own line on the FFmpeg 4.1 that the program
# shipped before, for the comparison alone: it is fetched here, from its npm
# package, into this run's folder, and goes with it.
# Usage: scripts/bench-encoder-lines.sh [minutes per phase, 4 by default] [line,line,...] [empty]
# e.g.   scripts/bench-encoder-lines.sh 2 4.1,today,drop,drop-cfr,drop-1.5s
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh windows
work=$(mktemp -d /tmp/gravador-bench-lines.XXXXXX)
if [[ ",${2:-}," == *",4.1,"* ]]; then
  if ! command -v npm >/dev/null 2>&1; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
  fi
  (cd "$work" && npm pack --loglevel=error @ffmpeg-installer/win32-x64 >/dev/null && tar -xzf ./*.tgz package/ffmpeg.exe)
  export GT_OLD_ENCODER="$work/package/ffmpeg.exe"
fi
source scripts/wine-env.sh "$work/wine"
# Wine's server and the virtual display go with the run, however it ends.
trap 'wineserver -k 2>/dev/null || true; [ -z "${gt_xvfb_pid:-}" ] || kill "$gt_xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
GT_BUILD="$PWD/build/windows" python3 tests/bench/bench_encoder_lines.py "$@"
