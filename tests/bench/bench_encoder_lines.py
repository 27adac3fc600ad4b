"""Benchmark (prints figures, asserts nothing): command lines that drop the
frames repeating the last one, or convert the picture more cheaply, side by
side with the program's own line, all recording one desktop at the same
time, first still (Notepad without the focus, so no caret blinks) and then
while a person types and drags windows about. For each line, the encoder's
CPU time and bytes per hour, the frames it kept, the sizes of its first
keyframes, and the SSIM of its picture: a lossless copy of the screen, kept
in RGB as captured, is encoded again through each line's own filters, and
each frame of the copy is set beside the frame shown at its time (a dropped
frame counts as the one kept before it). That copy's frames, encoded
again, also give each line's bytes and CPU time on the very same pictures,
which on a busy screen two encoders grabbing it side by side never see (the
line "today-again", a second copy of the program's, shows by how much). The
figures of docs/changed-regions-capture.md and docs/performance.md come from
it.

    GT_BUILD=build/windows python3 tests/bench/bench_encoder_lines.py [minutes per phase] [line,line,...] [empty]

"empty" records the bare desktop, still only. The line "4.1" is the
program's own line run by the FFmpeg 4.1 the program shipped before, which
GT_OLD_ENCODER names (scripts/bench-encoder-lines.sh fetches it for the run
alone); every other line runs on the encoder we ship. Needs the display and
Wine prefix of scripts/wine-env.sh (scripts/bench-encoder-lines.sh sets them
up).
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Desktop, wait_for, windows_path, xdotool  # noqa: E402
from bench_encoder_args import ENCODER, NOTEPAD, Encoder, current_args, measure, open_desktop  # noqa: E402

FPS = 2  # the program's default, which current_args gives
SCALE = "scale=trunc(min(iw\\,3840)/2)*2:-2"
# mpdecimate never looks at a plane's first 8 columns nor at its last rows
# and columns when the size is no multiple of 4: padded for it, cropped back.
DROP_YUV = ",pad=iw+24:ih+8:16:0,mpdecimate=hi=64:lo=64:frac=0:max={most},crop=iw-24:ih-8:16:0"


OLD_ENCODER = os.environ.get("GT_OLD_ENCODER", "")


def program_of(name):
    """The encoder that runs a line."""
    return OLD_ENCODER if name == "4.1" else ENCODER


def lines(today):
    """The lines to compare, by name, each made from the program's own."""
    def edit(vf=None, x264="", vfr=False):
        args = list(today)
        i = args.index("-vf")
        if vf is not None:
            args[i + 1] = vf
        if vfr:  # else FFmpeg fills the gaps with copies for the segment muxer
            if "-fps_mode" in args:
                args[args.index("-fps_mode") + 1] = "vfr"
            else:
                args[i + 2:i + 2] = ["-fps_mode", "vfr"]
        j = args.index("-x264-params")
        args[j + 1] += x264
        return args

    base = f"fps={FPS},{SCALE}"
    return {
        "today": list(today),
        # The same line a second time: two encoders that differ in nothing
        # show how much of a difference comes from when each grabs the
        # screen, which on a busy screen is not the same picture.
        "today-again": list(today),
        # The same line on the encoder the program shipped before, which
        # names the frame-rate mode -vsync.
        "4.1": ["-vsync" if a == "-fps_mode" else a for a in today],
        # A frame at least every 5 s; with x264 told to ignore the frames' times.
        "drop": edit(base + DROP_YUV.format(most=5 * FPS - 1), vfr=True),
        "drop-cfr": edit(base + DROP_YUV.format(most=5 * FPS - 1), ":force-cfr=1", vfr=True),
        # A frame at least every 1.5 s: a change then held reaches the file
        # within 2 s of a forced kill.
        "drop-1.5s": edit(base + DROP_YUV.format(most=FPS * 3 // 2 - 1), ":force-cfr=1", vfr=True),
        # Compared in planar RGB, before the conversion.
        "drop-rgb": edit(f"fps={FPS},format=gbrp,pad=iw+12:ih+4:8:0,mpdecimate=hi=64:lo=64:frac=0:max={5 * FPS - 1},"
                         f"crop=iw-12:ih-4:8:0,{SCALE}", ":force-cfr=1", vfr=True),
        # Nothing dropped, another conversion to YUV.
        "area": edit(base + ":flags=area"),
        "bilinear": edit(base + ":flags=bilinear"),
        "neighbor": edit(base + ":flags=neighbor"),
    }


def filters_and_encoder(args):
    """What a line does to the frames (no input, no output)."""
    return args[args.index("-vf"):args.index("-flush_packets")]


def reference_args(today):
    """The lossless copy: the capture and size of the program's line, kept in
    RGB; the output is named after it, a Matroska file."""
    return today[:today.index("-c:v")] + ["-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "bgr0"]


def packets(path):
    """(keyframe, size) of a file's video packets."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size,flags",
                        "-of", "json", path], capture_output=True, timeout=120)
    return [("K" in p.get("flags", ""), int(p["size"])) for p in json.loads(r.stdout or b"{}").get("packets", [])]


def ssim_db(reference, options, out, program=ENCODER):
    """Encodes the lossless copy again through a line's filters and encoder
    into out, so that every line gets the very same frames; returns the SSIM
    of the result against the copy, in dB, and the CPU seconds the encoding
    took."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["wine", program, "-hide_banner", "-loglevel", "error", "-i", windows_path(reference), *options,
                    "-f", "matroska", windows_path(out)], capture_output=True, timeout=1800)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    r = subprocess.run(["ffmpeg", "-nostdin", "-i", reference, "-i", out, "-lavfi",
                        f"[0:v]format=yuv420p[copy];[1:v]fps={FPS},format=yuv420p[again];[copy][again]ssim",
                        "-f", "null", "-"], capture_output=True, timeout=1800)
    summary = [line for line in r.stderr.decode("utf-8", "replace").splitlines() if "SSIM" in line and "All:" in line]
    return (float(summary[-1].rsplit("(", 1)[1].rstrip(")")) if summary else float("nan")), cpu


def focus_elsewhere():
    """Clicks beside Notepad: its caret, which Wine keeps blinking for as
    long as it has the focus (Windows stops it after a while), goes with it."""
    left, top, right, bottom = wait_for(lambda: Desktop.window_rect(NOTEPAD), timeout=60, what="Notepad")
    x, y = next((x, y) for x, y in ((1240, 60), (1240, 640), (40, 640), (640, 660))
                if not (left <= x <= right and top <= y <= bottom))
    xdotool("mousemove", x, y, "click", 1)
    time.sleep(1)


def phase(folder, chosen, minutes, busy):
    """Every chosen line over one stretch, beside the lossless copy; prints a
    row per line, against the first."""
    seconds = minutes * 60
    length = int(seconds) + 40  # the encoders end after the measured stretch
    pattern = "bench %Y-%m-%d %H-%M-%S.mkv"
    encoders = [Encoder(name, args[:-1], length, os.path.join(folder, name, pattern), program_of(name))
                for name, args in chosen]
    reference = Encoder("copy", reference_args(chosen[0][1]), length, os.path.join(folder, "copy", "copy.mkv"))
    cpu, elapsed = measure(encoders, reference, seconds, length, busy)
    first = None
    for (name, args), e, c in zip(chosen, encoders, cpu):
        files = e.files()
        found = [p for f in files for p in packets(f)]
        keys = [size for key, size in found if key][:3]
        again = os.path.join(folder, f"again-{name}.mkv")
        quality, again_cpu = ssim_db(reference.output, filters_and_encoder(args), again, program_of(name))
        row = (c * 3600 / elapsed, sum(os.path.getsize(f) for f in files) * 3600 / length, len(found), quality,
               os.path.getsize(again) * 3600 / length if os.path.exists(again) else 0.0, again_cpu)
        first = first or row
        print(f"  {'busy' if busy else 'still'} {name:11s} {row[0]:6.1f} s CPU/h ({pct(row[0], first[0])}), "
              f"{row[1] / 1e6:6.2f} MB/h ({pct(row[1], first[1])}), {row[2]:4d} frames, "
              f"SSIM {row[3]:6.2f} dB ({row[3] - first[3]:+.2f}), first keyframes {keys} bytes; "
              f"the copy's frames: {row[4] / 1e6:6.2f} MB/h ({pct(row[4], first[4])}), "
              f"{row[5]:5.1f} s CPU ({pct(row[5], first[5])})", flush=True)


def pct(value, base):
    return f"{100 * (value / base - 1):+5.1f} %" if base else "  n/a"


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 4
    empty = "empty" in sys.argv[3:]
    root = tempfile.mkdtemp(prefix="gravador-bench-lines.")
    apps = [] if empty else open_desktop(root)
    try:
        known = lines(current_args(os.path.join(root, "x")))
        names = sys.argv[2].split(",") if len(sys.argv) > 2 else list(known)
        # The first line is the one the others are set against: the 4.1
        # line when it is asked for.
        first = "4.1" if "4.1" in names else "today"
        chosen = [(first, known[first])] + [(n, known[n]) for n in names if n != first]
        if first == "4.1" and not OLD_ENCODER:
            sys.exit("the line 4.1 needs GT_OLD_ENCODER (scripts/bench-encoder-lines.sh sets it)")
        print(f"{len(chosen)} encoder lines side by side on the {'empty' if empty else 'working'} desktop, "
              f"{minutes:g} min per phase, against {first}'s:")
        for name, args in chosen:
            print(f"  {name}: {' '.join(filters_and_encoder(args))}")
        for busy in (False,) if empty else (False, True):
            if not busy and not empty:
                focus_elsewhere()
            phase(os.path.join(root, "busy" if busy else "still"), chosen, minutes, busy)
            Desktop.screenshot(f"bench-lines-{'busy' if busy else 'still'}")
    finally:
        for a in apps:
            a.kill()
            a.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
