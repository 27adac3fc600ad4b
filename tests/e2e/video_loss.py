"""How much video a forced end of the program costs, measured on the screen.

A cursor clock moves the mouse along rows of the desktop ten times a second
and remembers when it asked for each place; the encoder draws the cursor into
every frame, so the last frame of a recording tells when it was captured.
The loss is then the time from that capture to the encoder's death, less the
frame's own length (the frame stands for the screen until the next one). The
kill's moment is when the encoder's process was seen gone, and each place
counts from the moment it was asked for: both err towards a larger loss.

Used by tests/e2e/test_forced_kill.py and tests/bench/bench_forced_kills.py.
"""

import json
import os
import subprocess
import threading
import time

from harness import wine, wine_processes, xdotool

# The cursor's track: rows of places DX pixels apart across the middle of the
# 1280x720 desktop, away from the taskbar.
X0, X1, DX = 120, 1160, 8
ROWS = (200, 260, 320, 380, 440, 500)
PER_ROW = (X1 - X0) // DX + 1
STEP = 0.1  # seconds between moves


def place(i):
    i %= PER_ROW * len(ROWS)
    return X0 + DX * (i % PER_ROW), ROWS[i // PER_ROW]


class CursorClock:
    """Moves the mouse along the track on a thread of its own."""

    def __init__(self):
        self.asked = []  # (monotonic time just before the move, x, y)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def _run(self):
        i = 0
        while not self._stop.is_set():
            x, y = place(i)
            self.asked.append((time.monotonic(), x, y))
            xdotool("mousemove", x, y)
            i += 1
            self._stop.wait(STEP)

    def asked_at(self, x, y, before):
        """When the place was last asked for before the given time, or None
        (the track takes over a minute to come round again)."""
        for t, ax, ay in reversed(self.asked):
            if (ax, ay) == (x, y) and t < before:
                return t
        return None


def cursor_in(gray, width, height):
    """The cursor's tip (x, y) on the track in a gray frame, or None."""
    for y in ROWS:
        top, bottom = max(0, y - 3), min(height, y + 20)
        band = [gray[r * width:(r + 1) * width] for r in range(top, bottom)]
        counts = {}
        for row in band:
            for v in row[X0 - 4:X1 + 4]:
                counts[v] = counts.get(v, 0) + 1
        background = max(counts, key=counts.get)
        marked = [(c, top + r) for r, row in enumerate(band) for c in range(X0 - 4, min(width, X1 + 4))
                  if abs(row[c] - background) > 48]
        if len(marked) < 12:  # the arrow has far more pixels than that
            continue
        tip_y = min(r for _, r in marked)
        tip_x = min(c for c, r in marked if r <= tip_y + 2)
        if abs(tip_y - y) <= 2 and abs(tip_x - X0) % DX in (0, 1, 2, DX - 2, DX - 1):
            return X0 + round((tip_x - X0) / DX) * DX, y
    return None


class EncoderDeath:
    """Watches the encoder's Linux process and notes when it is gone."""

    def __init__(self, pid):
        self.pid, self.when = pid, None
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while True:
            try:
                with open(f"/proc/{self.pid}/stat") as f:
                    gone = f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
            except OSError:
                gone = True
            if gone:
                self.when = time.monotonic()
                return
            time.sleep(0.01)

    def wait(self, timeout=60):
        self._thread.join(timeout)
        return self.when


def encoder_pid():
    found = wine_processes("gravador-tavu-ffmpeg.exe")
    return found[0][0] if len(found) == 1 else None


def kill_program():
    """taskkill /F on the program, as a crash would end it; returns when the
    encoder died with it (the job object kills it), by the monotonic clock."""
    pid = encoder_pid()
    death = EncoderDeath(pid) if pid else None
    wine("taskkill", "/F", "/IM", "gravador-tavu.exe")
    return death.wait() if death else time.monotonic()


def run(command, timeout=300):
    return subprocess.run(command, capture_output=True, timeout=timeout)


def frames_of(path):
    """(frame rate, width, height, packet times) from ffprobe."""
    r = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=width,height,r_frame_rate:packet=pts_time", "-of", "json", path])
    info = json.loads(r.stdout or b"{}")
    stream = (info.get("streams") or [{}])[0]
    num, _, den = stream.get("r_frame_rate", "0/1").partition("/")
    fps = float(num) / float(den or 1) if float(num or 0) else 0.0
    times = sorted(float(p["pts_time"]) for p in info.get("packets", []) if "pts_time" in p)
    return fps, stream.get("width", 0), stream.get("height", 0), times


def decode_crcs(path, seek=None):
    """The frames' CRCs from a decode by Debian's ffmpeg (the whole file, or
    one frame after seeking), and its error output."""
    before = ["-ss", f"{seek:.3f}"] if seek is not None else []
    after = ["-frames:v", "1"] if seek is not None else []
    r = run(["ffmpeg", "-nostdin", "-v", "error", *before, "-i", path, "-map", "0:v", *after, "-f", "framecrc", "-"])
    crcs = [line.split(",")[-1].strip() for line in r.stdout.decode().splitlines() if line and not line.startswith("#")]
    return crcs, r.returncode, r.stderr.decode("utf-8", "replace").strip()


def last_frame_gray(path, at, width, height):
    r = run(["ffmpeg", "-nostdin", "-v", "error", "-ss", f"{at:.3f}", "-i", path, "-map", "0:v", "-frames:v", "1",
             "-f", "rawvideo", "-pix_fmt", "gray", "-"])
    data = r.stdout
    return data[:width * height] if len(data) >= width * height else None


class Loss:
    """What one forced kill cost, and what was wrong with the file."""

    def __init__(self):
        self.recorded = 0.0  # from the file's appearance to the kill
        self.video = 0.0  # seconds of video in the file
        self.screen = None  # the loss read on the screen (None: no frame)
        self.problems = []

    @property
    def worst(self):
        """The larger of the two measures."""
        return max(self.recorded - self.video, self.screen if self.screen is not None else 0.0)

    def __str__(self):
        screen = f"{self.screen:.2f} s" if self.screen is not None else "no frame"
        return (f"recorded {self.recorded:.1f} s, video {self.video:.1f} s, lost {self.recorded - self.video:.2f} s "
                f"(on the screen: {screen})" + ("; " + "; ".join(self.problems) if self.problems else ""))


def measure(path, appeared, died, clock):
    """Checks a killed recording and measures its loss: `appeared` is when the
    file was first seen, `died` when the encoder was; both monotonic."""
    loss = Loss()
    loss.recorded = died - appeared
    fps, width, height, times = frames_of(path)
    if not times:
        # The encoder holds its first frame for one frame's time before it
        # writes the file's header.
        loss.video = -1.0 / (fps or 1.0)
        return loss
    loss.video = times[-1] - times[0] + 1.0 / fps
    crcs, status, errors = decode_crcs(path)
    if status != 0 or errors:
        loss.problems.append(f"decode: status {status}, {errors[:200]!r}")
    if len(crcs) != len(times):
        loss.problems.append(f"{len(times)} packets but {len(crcs)} frames decoded")
    # A seek counts from the file's first time, which B-frames put after 0.
    middle = len(times) // 2
    seek_crcs, _, seek_errors = decode_crcs(path, seek=max(0.0, times[middle] - times[0] - 0.05))
    if not crcs or seek_crcs[:1] != crcs[middle:middle + 1]:
        loss.problems.append(f"seeking to {times[middle]:.1f} s gave another frame ({seek_errors[:200]!r})")
    gray = last_frame_gray(path, max(0.0, times[-1] - times[0] - 0.05), width, height)
    tip = cursor_in(gray, width, height) if gray else None
    asked = clock.asked_at(*tip, before=died) if tip else None
    if asked is None:
        loss.problems.append(f"no cursor of the clock in the last frame ({tip})")
    else:
        loss.screen = died - asked - 1.0 / fps
    return loss


def newest_recording(folder, known=()):
    names = [n for n in os.listdir(folder) if n.endswith(".mkv") and n not in known] if os.path.isdir(folder) else []
    return os.path.join(folder, max(names)) if names else None
