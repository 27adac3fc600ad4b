"""Two monitors, with the real program and encoder under Wine: the recording
holds both, a private window on the second one is in no frame of any
recording, and a click on the second one is journaled where it was.

Wine's virtual desktop is one monitor, so this test has a display of its own:
Xephyr (inside a virtual display of its own) with two screens side by side,
1280x720 and 800x600 to its right, joined by Xinerama, a window manager as
every desktop has (without one, Wine waits 2 s for it on every window that
closes, and the closed window stays on the screen meanwhile), and a Wine
prefix without the virtual desktop, where Wine takes the monitors from
Xinerama (RANDR is left out so that it does). Windows lays two monitors out the same
way: a virtual screen of 2080x720, the second monitor's top 600 rows at
x 1280 to 2080, the rest of the rectangle on no monitor.
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import BUILD, ProgramTest, wait_for, wine, windows_path, xdotool
from test_journals import journal_lines
from test_private import magenta

TOOL = os.path.join(BUILD, "tests", "tools", "gt-private-window.exe")
TITLE = "Extrato do segundo monitor — Cofre"
FIRST, SECOND = (1280, 720), (800, 600)
VIRTUAL = (FIRST[0] + SECOND[0], FIRST[1])
# Where the test puts its windows on the second monitor.
NOTEPAD_AT = (1400, 60)
PRIVATE_AT = (1320, 150)


def start_display(args, display=None):
    """An X server that writes its display number once it takes clients."""
    read_end, write_end = os.pipe()
    env = dict(os.environ, **({"DISPLAY": display} if display else {}))
    server = subprocess.Popen([*args, "-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,),
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    if not number.strip():
        server.kill()
        raise RuntimeError(f"{args[0]} did not start")
    return server, ":" + number.decode().strip()


def frames(path, size=(416, 144)):
    """Every frame of a recording, decoded and scaled down, as RGB bytes."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={size[0]}:{size[1]}", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=300).stdout
    n = size[0] * size[1] * 3
    return [raw[i:i + n] for i in range(0, len(raw) - n + 1, n)]


def video_size(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                        "-of", "json", path], capture_output=True, timeout=60)
    stream = json.loads(r.stdout or b"{}").get("streams", [{}])[0]
    return stream.get("width"), stream.get("height")


class TwoMonitors(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.saved = {k: os.environ.get(k) for k in ("DISPLAY", "WINEPREFIX")}
        cls.host, host_display = start_display(["Xvfb", "-screen", "0", "2200x800x24"])
        cls.xephyr, display = start_display(["Xephyr", "-ac", "-screen", f"{FIRST[0]}x{FIRST[1]}x24", "-screen",
                                             f"{SECOND[0]}x{SECOND[1]}x24", "+xinerama", "-extension", "RANDR"],
                                            host_display)
        cls.prefix_root = tempfile.mkdtemp(prefix="gravador dois monitores ")
        os.environ["DISPLAY"] = display
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["WINEPREFIX"] = os.path.join(cls.prefix_root, "wine")
        # A prefix of its own, without the virtual desktop.
        subprocess.run(["wineboot", "-i"], capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], timeout=300)
        wine("cmd", "/c", "exit", timeout=120)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
        for server in (cls.wm, cls.xephyr, cls.host):
            server.kill()
            server.wait(timeout=30)
        for k, v in cls.saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        shutil.rmtree(cls.prefix_root, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.private = None
        self.record = os.path.join(self.root, "janela.txt")
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "titulos_privados": ["Cofre"]}))

    def tearDown(self):
        if self.private is not None and self.private.poll() is None:
            self.private.kill()
            self.private.wait(timeout=30)
        super().tearDown()

    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def test_both_monitors_recorded_a_private_window_on_the_second_kept_out_and_its_clicks_journaled(self):
        self.app.start()
        # Without the virtual desktop Wine hears of input to its own windows
        # only: the program sees the person once they use one.
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: harness.Desktop.window_rect("Untitled - Notepad"), 60, what="notepad")
        xdotool("search", "--sync", "--name", "Untitled - Notepad", "windowmove", *NOTEPAD_AT)
        left, top, right, bottom = wait_for(
            lambda: (r := harness.Desktop.window_rect("Untitled - Notepad")) and r[0] >= FIRST[0] and r, 30,
            what="notepad on the second monitor")
        click = ((left + right) // 2, (top + bottom) // 2)
        xdotool("mousemove", *click, "click", "1")
        xdotool("type", "--delay", "120", "segundo monitor")
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        # The recording in force (a run may have begun before notepad went to
        # the second monitor, and the screens' notices at the start may have
        # begun another), once it holds notepad there for a few frames.
        wait_for(self.recordings, timeout=60, what="a recording")
        time.sleep(1)
        first = self.recordings()[-1]
        wait_for(lambda: len(frames(first)) >= 6, timeout=60, what="frames in the recording")
        harness.Desktop.screenshot("two-monitors-notepad")

        # A private window on the second monitor: nothing is recorded while it
        # is there, and what was recorded since it came is cut.
        self.private = subprocess.Popen(["wine", TOOL, windows_path(self.record), TITLE, "shown", "6",
                                         str(PRIVATE_AT[0]), str(PRIVATE_AT[1])],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app.wait_log("janela privada na tela", timeout=60)
        harness.Desktop.screenshot("two-monitors-private")
        self.assertEqual(self.private.wait(timeout=60), 0)
        self.app.wait_log("nenhuma janela privada na tela", timeout=60)
        xdotool("mousemove", *click, "click", "1")
        wait_for(lambda: len(self.recordings()) >= 2, timeout=60, what="recording again after the private window")
        time.sleep(4)
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)

        recordings = self.recordings()
        for path in recordings:
            self.assertEqual(video_size(path), VIRTUAL, os.path.basename(path))
        # Notepad's white page on the second monitor, and black below that
        # monitor, where there is none, in the frames recorded while notepad
        # was there (the file in force before the private window came, cut
        # where it came, and those after it).
        w, h = 416, 144

        def pixel(picture, x, y):
            i = ((y * h // VIRTUAL[1]) * w + x * w // VIRTUAL[0]) * 3
            return tuple(picture[i:i + 3])

        place = ((left + right) // 2, (top + bottom) // 2 + 40)
        nowhere = (FIRST[0] + SECOND[0] // 2, SECOND[1] + 50)
        decoded = {os.path.basename(p): frames(p) for p in recordings}
        shown = [(name, n) for name, pictures in decoded.items() for n, rgb in enumerate(pictures)
                 if all(c > 200 for c in pixel(rgb, *place))]
        self.assertTrue(shown, f"notepad's page at {place} in no frame of {recordings}\n{self.app.log()}")
        self.assertTrue(any(os.path.basename(first) == name for name, _ in shown), (first, shown))
        for name, pictures in decoded.items():
            for n, rgb in enumerate(pictures):
                self.assertTrue(all(c < 40 for c in pixel(rgb, *nowhere)), f"below the second monitor, frame {n}")
                self.assertEqual(magenta(rgb), 0, f"the private window in frame {n} of {name}")

        clicks = [p for p in journal_lines(self.app.journal("cliques e teclado.txt")) if p[1] == "clique"]
        self.assertTrue(clicks, self.app.journal("cliques e teclado.txt"))
        fx, fy = float(clicks[0][2]), float(clicks[0][3])
        self.assertLessEqual(abs(fx * VIRTUAL[0] - click[0]), 2, clicks[0])
        self.assertLessEqual(abs(fy * VIRTUAL[1] - click[1]), 2, clicks[0])
        self.assertGreater(fx * VIRTUAL[0], FIRST[0], "on the second monitor")
        print(f"\nrecordings of {VIRTUAL[0]}x{VIRTUAL[1]}: {len(recordings)}; click at {click} journaled as "
              f"{fx:.3f},{fy:.3f}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
