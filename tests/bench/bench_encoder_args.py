"""Benchmark (prints figures, asserts nothing): the encoder's command line
before its zero-latency change next to the one the program builds now, side
by side on one desktop: both encoders record the same screen at the same
time, first while nothing moves and then while a person types and drags
windows about. For each, the encoder's CPU time and the bytes it writes per
hour of video; and the picture's quality: a third encoder keeps a lossless
copy of the same screen, which both command lines then encode again, to be
compared with it (SSIM, in dB: higher is closer).

    GT_BUILD=build/windows python3 tests/bench/bench_encoder_args.py [minutes per phase]

Needs the display and Wine prefix of scripts/wine-env.sh (scripts/bench.sh
sets them up).
"""

import glob
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import BUILD, Desktop, wait_for, windows_path, wine, xdotool  # noqa: E402

ENCODER = os.path.join(BUILD, "src", "gravador-tavu-ffmpeg.exe")
ARGS_TOOL = os.path.join(BUILD, "tests", "bench", "gt-encoder-args.exe")
TICKS = os.sysconf("SC_CLK_TCK")
NOTEPAD = "texto.txt - Notepad"

# The command line as it was before the zero-latency change (default
# settings, no microphone); the last argument, the output pattern, is filled in.
BEFORE = [
    "-hide_banner", "-loglevel", "error",
    "-f", "gdigrab", "-framerate", "2", "-draw_mouse", "1", "-i", "desktop",
    "-map", "0:v",
    "-vf", "fps=2,scale=trunc(min(iw\\,3840)/2)*2:-2",
    "-c:v", "libx264", "-preset", "veryfast", "-crf", "32", "-pix_fmt", "yuv420p", "-threads", "2",
    "-force_key_frames", "expr:gte(t,n_forced*60)",
    "-flush_packets", "1",
    "-f", "segment", "-segment_format_options", "flush_packets=1", "-segment_time", "900", "-reset_timestamps", "1",
    "-strftime", "1",
]


# The lossless copy of the screen, with the same frame rate and scaling.
REFERENCE = BEFORE[:BEFORE.index("-c:v")] + ["-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"]


def encoding_part(args):
    """The encoder's own options in a command line (no input, no output)."""
    return args[args.index("-c:v"):args.index("-flush_packets")]


def current_args(folder):
    """The program's own command line for a folder, from the args tool."""
    r = wine(ARGS_TOOL, windows_path(folder), "bench", timeout=120, check=True)
    return r.stdout.decode("utf-8").splitlines()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def video_seconds(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                       capture_output=True, timeout=120)
    return float(json.loads(r.stdout or b"{}").get("format", {}).get("duration", 0) or 0)


class Encoder:
    """One encoder recording the desktop for a given time. It ends by itself:
    the letter q the program writes does not reach an encoder started from
    Linux."""

    def __init__(self, name, args, seconds, output, program=ENCODER):
        self.name, self.output = name, output
        os.makedirs(os.path.dirname(output), exist_ok=True)
        self.proc = subprocess.Popen(["wine", program, *args, "-t", str(seconds), windows_path(output)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def files(self):
        return sorted(glob.glob(os.path.join(os.path.dirname(self.output), "*.mkv")))

    def wait(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        errors = self.proc.stderr.read().decode("utf-8", "replace").strip()
        if errors:
            print(f"  {self.name}: the encoder wrote: {errors[:300]}")


def ssim_db(reference, options, out):
    """Encodes the lossless copy with the options into out; the SSIM of the
    result against the copy, in dB."""
    subprocess.run(["wine", ENCODER, "-hide_banner", "-loglevel", "error", "-i", windows_path(reference), *options,
                    "-f", "matroska", windows_path(out)], capture_output=True, timeout=1800)
    r = subprocess.run(["ffmpeg", "-nostdin", "-i", out, "-i", reference, "-lavfi", "ssim", "-f", "null", "-"],
                       capture_output=True, timeout=1800)
    summary = [line for line in r.stderr.decode("utf-8", "replace").splitlines() if "SSIM" in line and "All:" in line]
    return float(summary[-1].rsplit("(", 1)[1].rstrip(")")) if summary else float("nan")


def open_desktop(root):
    """A working desktop: a text in Notepad and the file manager."""
    text = os.path.join(root, "texto.txt")
    readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
    shutil.copy(readme, text)
    apps = [subprocess.Popen(["wine", "notepad", windows_path(text)], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL),
            subprocess.Popen(["wine", "winefile"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    wait_for(lambda: Desktop.window_rect(NOTEPAD), timeout=120, what="Notepad")
    time.sleep(5)
    return apps


def drag(rect, dx, dy):
    """Drags a window by its title bar, in small steps as a hand would."""
    left, top, right, _ = rect
    x, y = (left + right) // 2, top + 10
    xdotool("mousemove", x, y, "mousedown", 1)
    for i in range(1, 11):
        xdotool("mousemove", x + dx * i // 10, y + dy * i // 10)
        time.sleep(0.05)
    xdotool("mouseup", 1)


def be_busy(until):
    """Types into Notepad and drags windows about until the given time."""
    words = "o relatório do mês fica pronto amanhã depois da reunião com a equipe".split()
    rng = random.Random(15)
    while time.monotonic() < until:
        rect = Desktop.window_rect(NOTEPAD)
        if rect:
            left, top, right, bottom = rect
            xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
            line = " ".join(rng.choice(words) for _ in range(rng.randint(6, 14)))
            subprocess.run(["xdotool", "type", "--delay", "90", line], timeout=120)
            xdotool("key", "Return")
            rect = Desktop.window_rect(NOTEPAD)
            if rect:
                # Keep it on the screen: drag towards the middle.
                dx = rng.randint(40, 160) * (1 if rect[0] < 400 else -1)
                dy = rng.randint(20, 100) * (1 if rect[1] < 200 else -1)
                drag(rect, dx, dy)
        time.sleep(rng.uniform(0.5, 2.0))


def measure(encoders, reference, seconds, length, busy):
    """Once every encoder (and the lossless copy) has its file: each one's CPU
    seconds over `seconds`, typing and dragging windows meanwhile when busy,
    and the time that took; every encoder has ended (it runs `length`) when
    this returns."""
    try:
        for e in encoders + [reference]:
            wait_for(e.files, timeout=180, what=f"the {e.name} encoder's file")
        time.sleep(5)
        start = time.monotonic()
        cpu0 = [cpu_seconds(e.proc.pid) for e in encoders]
        until = start + seconds
        if busy:
            be_busy(until)
        time.sleep(max(0.0, until - time.monotonic()))
        elapsed = time.monotonic() - start
        return [cpu_seconds(e.proc.pid) - c for e, c in zip(encoders, cpu0)], elapsed
    finally:
        for e in encoders + [reference]:
            e.wait(timeout=length + 600)


def phase(root, name, minutes, busy):
    """Both command lines over one stretch of time, and the lossless copy;
    returns {"before"/"now": (CPU s per hour, bytes per hour, video s, SSIM dB)}."""
    folder = os.path.join(root, name)
    seconds = minutes * 60
    length = int(seconds) + 40  # the encoders end after the measured stretch
    now = current_args(os.path.join(folder, "now"))
    pattern = "bench %Y-%m-%d %H-%M-%S.mkv"
    encoders = [Encoder("before", BEFORE, length, os.path.join(folder, "before", pattern)),
                Encoder("now", now[:-1], length, os.path.join(folder, "now", pattern))]
    reference = Encoder("reference", REFERENCE, length, os.path.join(folder, "reference", "copy.mkv"))
    cpu, elapsed = measure(encoders, reference, seconds, length, busy)
    results = {}
    options = {"before": encoding_part(BEFORE), "now": encoding_part(now)}
    for e, c in zip(encoders, cpu):
        files = e.files()
        size = sum(os.path.getsize(f) for f in files)
        video = sum(video_seconds(f) for f in files)
        quality = ssim_db(reference.output, options[e.name], os.path.join(folder, f"again-{e.name}.mkv"))
        results[e.name] = (c * 3600 / elapsed, size * 3600 / video if video else 0.0, video, quality)
    return results


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 10
    root = tempfile.mkdtemp(prefix="gravador-bench-args.")
    apps = open_desktop(root)
    print(f"encoder arguments, before and now, side by side, {minutes:g} min per phase:")
    now = current_args(os.path.join(root, "x"))
    for name, args in (("before", BEFORE), ("now", now)):
        muxer = args[args.index("-segment_format_options") + 1]
        print(f"  {name}: {' '.join(encoding_part(args))} (muxer: {muxer})")
    try:
        for name, busy in (("quiet", False), ("activity", True)):
            r = phase(root, name, minutes, busy)
            (cb, bb, vb, qb), (cn, bn, vn, qn) = r["before"], r["now"]
            print(f"{name}: before {cb:.0f} s CPU/h, {bb / 1e6:.2f} MB/h ({vb:.0f} s of video), SSIM {qb:.2f} dB; "
                  f"now {cn:.0f} s CPU/h, {bn / 1e6:.2f} MB/h ({vn:.0f} s of video), SSIM {qn:.2f} dB; "
                  f"now/before: CPU {100 * (cn / cb - 1) if cb else 0:+.1f} %, "
                  f"bytes {100 * (bn / bb - 1) if bb else 0:+.1f} %, SSIM {qn - qb:+.2f} dB", flush=True)
            Desktop.screenshot(f"bench-args-{name}")
    finally:
        for a in apps:
            a.kill()
            a.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
