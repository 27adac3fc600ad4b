"""The screens and the encoder on a real PC, under Wine with the real encoder:
a change of the display's mode gives a new file of the new size at once, and
an encoder frozen for a minute (as one is through a sleep the program was
not told of) leaves no copies of its last frame and no file longer than what
it really recorded.

Wine never sends the notices of a change of monitors by itself, but inside
its virtual desktop ChangeDisplaySettingsW changes the desktop's size and
tells every top-level window (WM_DISPLAYCHANGE), as Windows does when a
monitor comes or goes, or a resolution or dock changes.
"""

import glob
import json
import os
import signal
import subprocess
import threading
import time
import unittest

from harness import BUILD, Desktop, ProgramTest, wait_for, wine, wine_processes

SESSION = os.path.join(BUILD, "tests", "tools", "gt-session.exe")
# The virtual desktop's own size (scripts/wine-env.sh), which the later tests
# need back.
DESKTOP = (1280, 720)


def video(path):
    """The first video stream's size, packet count and last packet time."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                        "stream=width,height,nb_read_packets", "-of", "json", path],
                       capture_output=True, timeout=60)
    stream = json.loads(r.stdout or b"{}").get("streams", [{}])[0]
    times = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                            "-of", "csv=p=0", path], capture_output=True, timeout=60).stdout.decode().split()
    last = max((float(t) for t in times if t not in ("N/A", "")), default=0.0)
    return stream.get("width"), stream.get("height"), int(stream.get("nb_read_packets", 0)), last


def set_display(width, height):
    """The tool's status, and the time of the change (time.time())."""
    r = wine(SESSION, "display", str(width), str(height))
    words = r.stdout.decode().split()
    return r.returncode, float(words[1]) if len(words) == 2 else None


def encoders():
    return wine_processes("gravador-tavu-ffmpeg.exe")


class Screens(ProgramTest):
    def setUp(self):
        super().setUp()
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2}))

    def tearDown(self):
        set_display(*DESKTOP)
        super().tearDown()

    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def test_a_display_change_gives_a_new_file_of_the_new_size_within_two_seconds(self):
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        first = wait_for(self.recordings, timeout=60, what="a recording")[0]
        time.sleep(3)  # a few frames, and a name of another second for the next file
        # Each new file's name as soon as it is there, while the tool runs.
        seen = {}
        done = threading.Event()

        def watch():
            while not done.is_set():
                for f in self.recordings():
                    seen.setdefault(f, time.time())
                time.sleep(0.02)

        seen[first] = 0.0
        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            status, changed = set_display(800, 600)
            self.assertEqual(status, 0, "Wine lists and takes 800x600")
            wait_for(lambda: len(seen) > 1, timeout=10, what="a new recording")
        finally:
            done.set()
            watcher.join()
        newer = sorted(f for f in seen if f != first)
        took = seen[newer[0]] - changed
        self.assertLess(took, 2.0, f"the new file came {took:.2f} s after the change")
        self.app.wait_log("as telas mudaram (monitor, resolução ou escala), gravando num arquivo novo")
        wait_for(lambda: video(newer[0])[2] >= 2, timeout=30, what="frames in the new file")
        Desktop.screenshot("display-800x600")
        self.assertEqual(video(newer[0])[:2], (800, 600))
        self.assertEqual(video(first)[:2], DESKTOP)
        print(f"\nnew file of 800x600 {took:.2f} s after ChangeDisplaySettingsW")

    def test_an_encoder_frozen_for_a_minute_leaves_no_copies_and_no_longer_file(self):
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        first = wait_for(self.recordings, timeout=60, what="a recording")[0]
        started = time.monotonic()
        wait_for(lambda: video(first)[2] >= 8, timeout=60, what="frames in the recording")
        pid = wait_for(encoders, what="the encoder")[0][0]
        os.kill(pid, signal.SIGSTOP)
        frozen = time.monotonic()
        recorded = frozen - started
        try:
            self.app.wait_log("o codificador não dá notícia há 10s, reiniciando", timeout=30)
            killed = time.monotonic() - frozen
            time.sleep(max(0.0, 60 - (time.monotonic() - frozen)))
        finally:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        wait_for(lambda: not any(p == pid for p, _ in encoders()), timeout=20, what="the frozen encoder gone")
        time.sleep(2)  # what a thawed encoder would still write
        _, _, frames, last = video(first)
        # At 2 frames per second, what the encoder saw before it froze (and
        # the time it took to start, which the file does not hold); a burst of
        # copies would add 2 frames for every second frozen.
        self.assertLessEqual(last, recorded + 1.0, f"the file runs to {last:.1f} s; it recorded {recorded:.1f} s")
        self.assertLessEqual(frames, 2 * (recorded + 1.0), f"{frames} frames in {recorded:.1f} s")
        print(f"\nfrozen encoder ended {killed:.1f} s into its freeze; its file: {frames} frames to {last:.1f} s "
              f"after {recorded:.1f} s of recording")
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
