"""Benchmark (prints figures, asserts nothing): how long a click on a
moment's link takes to reach the player, under Wine with the real encoder,
on 15-minute recordings, beside a running copy of the program that records.

    GT_BUILD=build/windows python3 tests/bench/bench_moment.py [repeats]

The recordings are made as the program makes them (its encoder line,
1280x720, a keyframe at least every minute) by Debian's ffmpeg, of a
picture that changes every frame: larger than a desktop's, so the copy has
more to copy than usual. One at the default 2 frames per second and one at
the most the settings allow, 10. For each, links to the start, the middle
and the last seconds are clicked, each `repeats` times (3 by default): the
figure is the time from starting "gravador-tavu.exe --momento <link>" (as
Windows does on a click; here through the test launcher, one Wine process
more than Windows starts) until the stand-in default player was started
with the copy. The target is 2 s.

Needs the display and Wine prefix of scripts/wine-env.sh (scripts/bench.sh
sets them up)."""

import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import BUILD, LAUNCH, PROGRAM, Program, read, wine, windows_path  # noqa: E402

PLAYER = os.path.join(BUILD, "tests", "tools", "gt-browser.exe")
MINUTES = 15


def make_recording(path, fps, started):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=1280x720:rate={fps}", "-t", str(MINUTES * 60), "-c:v", "libx264", "-preset",
                    "veryfast", "-tune", "zerolatency", "-crf", "33", "-refs", "4", "-force_key_frames",
                    "expr:gte(t,n_forced*60)", "-pix_fmt", "yuv420p", "-f", "matroska", path],
                   check=True, timeout=1800)
    end = started.timestamp() + MINUTES * 60
    os.utime(path, (end, end))


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    root = tempfile.mkdtemp(prefix="gravador momento ")
    app = Program(root)
    temp = os.path.join(root, "Temporários")
    opened = os.path.join(root, "vídeos abertos.txt")
    os.makedirs(temp)
    os.makedirs(app.data)
    with open(app.file("config.json"), "w") as f:
        f.write('{"avisar_ao_abrir": false, "quadros_por_segundo": 2}')
    os.makedirs(app.recordings)
    wine("reg", "add", r"HKCR\.mp4", "/ve", "/d", "GravadorTeste.Video", "/f", check=True)
    wine("reg", "add", r"HKCR\GravadorTeste.Video\shell\open\command", "/ve", "/d",
         f'"{windows_path(PLAYER)}" "{windows_path(opened)}" "%1"', "/f", check=True)
    try:
        names = {}
        base = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(hours=2)
        for i, fps in enumerate((2, 10)):
            started = base + datetime.timedelta(minutes=MINUTES * i)
            name = f"{app.user} {started:%Y-%m-%d %H-%M-%S}.mkv"
            print(f"making a {MINUTES}-minute recording at {fps} frames per second...", flush=True)
            make_recording(os.path.join(app.recordings, name), fps, started)
            names[fps] = name
        app.start("--reaberto")
        deadline = time.monotonic() + 120
        while 'gravando (microfone: "")' not in app.log_messages() and time.monotonic() < deadline:
            time.sleep(0.2)
        print("beside the program, recording" if app.running() else "the program did not start", flush=True)
        for fps, name in names.items():
            size = os.path.getsize(os.path.join(app.recordings, name)) / 2**20
            print(f"\n{MINUTES}-minute recording at {fps} frames per second, {size:.1f} MiB:")
            for second in (0, MINUTES * 30, MINUTES * 60 - 20):
                link = f"gravador-tavu:{urllib.parse.quote(name, safe='')}?t={second}"
                times = []
                for _ in range(repeats):
                    before = len((read(opened, "") or "").splitlines())
                    begun = time.monotonic()
                    proc = subprocess.Popen(["wine", LAUNCH, *app.environment(), "--env",
                                             "TMP=" + windows_path(temp), "--env", "TEMP=" + windows_path(temp), "--",
                                             PROGRAM, "--momento", link],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    while len((read(opened, "") or "").splitlines()) <= before and time.monotonic() - begun < 60:
                        time.sleep(0.01)
                    times.append(time.monotonic() - begun)
                    proc.wait(timeout=60)
                at = f"{second // 60:02}-{second % 60:02}"
                copied = os.path.getsize(os.path.join(temp, "Gravador Tavu momentos", f"{name[:-4]} aos {at}.mp4"))
                copied /= 2**20
                print(f"  from second {second:4}: click to player median {statistics.median(times):.2f} s, "
                      f"slowest {max(times):.2f} s (copy of {copied:.1f} MiB, {repeats} clicks)", flush=True)
    finally:
        app.kill()
        wine("reg", "delete", r"HKCR\.mp4", "/f")
        wine("reg", "delete", r"HKCR\GravadorTeste.Video", "/f")
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
