"""A private window never reaches a recording, with the real FFmpeg recording.

Our gt-private-window tool opens a magenta window whose title matches a rule,
shown over notepad without taking the foreground from it, and closes it a few
seconds later. Every frame of every recording is then decoded: none may hold
the colour. Wine sends no window events for other programs' windows, so what
sees the window here is the check on every journal pass.
"""

import datetime
import glob
import json
import os
import subprocess
import time
import unittest

from harness import BUILD, Desktop, ProgramTest, read, wait_for, windows_path, wine
from test_recording import encoders
from test_session import finished, started

TOOL = os.path.join(BUILD, "tests", "tools", "gt-private-window.exe")
HOLD = os.path.join(BUILD, "tests", "tools", "gt-hold-file.exe")
TITLE = "Extrato de dezembro — Cofre do Zé"
RULE = "COFRE DO ZÉ"  # another letter case than the title's, accents and all
WIDTH, HEIGHT = 320, 180  # frames are looked at at this size


def magenta(rgb):
    """How many pixels of an RGB picture are the tool's magenta."""
    n = 0
    for i in range(0, len(rgb) - 2, 3):
        if rgb[i] > 190 and rgb[i + 1] < 90 and rgb[i + 2] > 190:
            n += 1
    return n


def frames(path):
    """Every frame of a recording, decoded and scaled down, as RGB bytes."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={WIDTH}:{HEIGHT}", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=300).stdout
    size = WIDTH * HEIGHT * 3
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def screen_magenta():
    shot = Desktop.screenshot("private-window-on-screen")
    rgb = subprocess.run(["convert", shot, "-scale", f"{WIDTH}x{HEIGHT}!", "rgb:-"], capture_output=True,
                         timeout=60).stdout
    return magenta(rgb)


class PrivateWindow(ProgramTest):
    def setUp(self):
        super().setUp()
        self.record = os.path.join(self.root, "janela.txt")

    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def moments(self, word):
        return [int(line.split()[1]) / 1000 for line in (read(self.record, "") or "").splitlines()
                if line.startswith(word + " ")]

    def show(self, how, seconds, title=TITLE):
        return subprocess.Popen(["wine", TOOL, windows_path(self.record), title, how, str(seconds)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def assert_no_frame_shows_the_window(self):
        for path in self.recordings():
            decoded = frames(path)
            self.assertTrue(decoded, f"{path}: no frames")
            for k, frame in enumerate(decoded):
                self.assertLess(magenta(frame), 20, f"{os.path.basename(path)}: frame {k} shows the window")

    def test_a_private_window_stops_the_recording_and_is_cut_out(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2,
                                                    "titulos_privados": [RULE]}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), 60, what="notepad")
        wait_for(lambda: "\tnotepad\tUntitled - Notepad\n" in self.app.journal(), 30, what="notepad in front")
        first = wait_for(self.recordings, timeout=120, what="a recording")[0]
        time.sleep(5)

        # Shown over notepad, which stays in front.
        window = self.show("shown", 6)
        wait_for(lambda: self.moments("mostrada"), 60, step=0.05, what="the window shown")
        self.assertGreater(screen_magenta(), 1000, "the window is on the screen")
        self.app.wait_log("janela privada na tela", timeout=30)
        wait_for(lambda: encoders() == 0, timeout=30, step=0.02, what="the encoder to stop")
        stopped = time.monotonic()
        self.app.wait_log_prefix("cortada ", timeout=60)
        print(f"\nthe file cut {time.monotonic() - stopped:.2f} s after the encoder stopped", flush=True)
        wait_for(lambda: "\t(janela privada)\n" in self.app.journal(), 30, what="the journal's reason")
        before = set(self.recordings())
        self.assertEqual(window.wait(timeout=60), 0)
        closed = self.moments("fechada")[0]
        # Recording back: the encoder runs again, and its first frame makes
        # a new file.
        wait_for(lambda: encoders() == 1, 30, step=0.02, what="the encoder again")
        started_again = time.time() - closed
        new = wait_for(lambda: set(self.recordings()) - before, 30, step=0.02, what="a new recording")
        back = time.time() - closed
        print(f"the window closed; the encoder ran again {started_again:.2f} s later, its new file came "
              f"{back:.2f} s later", flush=True)
        self.assertLess(started_again, 1.0, "recording starts again within 1 s of the window going")
        self.app.wait_log("nenhuma janela privada na tela")

        # The cut: the file stopped for the window ends before it was shown.
        shown = self.moments("mostrada")[0]
        duration, last = finished(first)
        self.assertIsNotNone(duration, "the cut copy is a finished Matroska file")
        kept_until = started(first).timestamp() + last
        cut_line = [m for m in self.app.log_messages() if m.startswith("janela privada: a gravação é cortada")]
        self.assertEqual(len(cut_line), 1, self.app.log())
        clear = datetime.datetime.combine(datetime.date.today(), datetime.time.fromisoformat(cut_line[0][-10:]))
        print(f"window shown at {datetime.datetime.fromtimestamp(shown).time()}, last look without it at "
              f"{clear.time()} ({shown - clear.timestamp():.2f} s before); the file's last frame is "
              f"{shown - kept_until:.2f} to {shown - kept_until - 1:.2f} s before the window", flush=True)
        self.assertLess(kept_until, shown, "no frame after the window was shown")

        # Minimised, the same window stops nothing.
        new_file = sorted(new)[0]
        time.sleep(3)
        runs = self.app.log_messages().count('gravando (microfone: "")')
        window = self.show("minimised", 4)
        self.assertEqual(window.wait(timeout=60), 0)
        time.sleep(2)
        self.assertEqual(self.app.log_messages().count("janela privada na tela"), 1)
        self.assertEqual(self.app.log_messages().count('gravando (microfone: "")'), runs)
        self.assertEqual(encoders(), 1)
        self.assertEqual(sorted(set(self.recordings()) - before), [new_file])

        self.app.close_request()
        self.app.wait(timeout=60)
        self.assert_no_frame_shows_the_window()
        # The day's report, made at the close, shows the span in its state
        # band.
        report = read(os.path.join(self.app.recordings, f"{self.app.user} {datetime.date.today()} relatório.html"), "")
        self.assertIn("(janela privada)", report)
        # No journal holds the title, nor the log, nor the report.
        for path in glob.glob(os.path.join(self.app.recordings, "*")) + [self.app.file("gravador.log")]:
            if not path.endswith(".mkv"):
                text = read(path, "")
                self.assertNotIn("Cofre", text, path)
                self.assertNotIn("Extrato", text, path)
        self.assertEqual(self.app.journal("cliques e teclado.txt").count("Cofre"), 0)

    def test_a_long_title_that_ends_in_a_rule_is_private(self):
        # 600 characters, the rule's text last: where browsers put their
        # private mark, beyond what a short read of the title reaches.
        mark = " Cofre do Zé"
        title = ("Extrato de dezembro — " * 30)[:600 - len(mark)] + mark
        self.assertEqual(len(title), 600)
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2,
                                                    "titulos_privados": [RULE]}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        wait_for(self.recordings, timeout=120, what="a recording")
        time.sleep(4)
        window = self.show("shown", 6, title)
        wait_for(lambda: self.moments("mostrada"), 60, step=0.05, what="the window shown")
        self.assertGreater(screen_magenta(), 1000, "the window is on the screen")
        self.app.wait_log("janela privada na tela", timeout=30)
        wait_for(lambda: encoders() == 0, timeout=30, step=0.02, what="the encoder to stop")
        self.app.wait_log_prefix("janela privada: a gravação é cortada", timeout=60)
        wait_for(lambda: any(m.startswith(("cortada ", "apagada ")) for m in self.app.log_messages()), 60,
                 what="the file cut")
        self.assertEqual(window.wait(timeout=60), 0)
        self.app.wait_log("nenhuma janela privada na tela", timeout=30)
        wait_for(lambda: encoders() == 1, 30, step=0.02, what="the encoder again")
        time.sleep(3)
        self.app.close_request()
        self.app.wait(timeout=60)
        self.assert_no_frame_shows_the_window()
        self.assertNotIn("Cofre", read(self.app.file("gravador.log"), ""))

    def test_a_recording_held_open_is_cut_once_it_is_free(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2,
                                                    "titulos_privados": [RULE]}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        first = wait_for(self.recordings, timeout=120, what="a recording")[0]
        name = os.path.basename(first)
        time.sleep(4)
        # A player opens the recording: it reads it and lets the encoder go on
        # writing, but the file can be neither replaced nor removed.
        holder = subprocess.Popen(["wine", HOLD, windows_path(first), "25"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline().strip(), "aberto")
        window = self.show("shown", 6)
        self.app.wait_log("janela privada na tela", timeout=30)
        self.app.wait_log_prefix(f"avisado: {name} ainda tem um momento privado", timeout=60)
        pending = read(self.app.file("cortes pendentes.txt"), "")
        self.assertTrue(pending.endswith("\t1\t" + windows_path(first) + "\n") or name in pending, pending)
        self.assertTrue(os.path.exists(first))
        self.assertEqual(window.wait(timeout=60), 0)
        # Once the player lets it go, the next try cuts it.
        self.assertEqual(holder.wait(timeout=60), 0)
        released = time.monotonic()
        self.app.wait_log_prefix(f"cortada {name}: ficam ", timeout=60)
        print(f"\nheld open, then cut {time.monotonic() - released:.1f} s after the player let it go", flush=True)
        for line in self.app.log().splitlines():
            if name in line:
                print(line, flush=True)
        wait_for(lambda: not os.path.exists(self.app.file("cortes pendentes.txt")), 10, what="no cut waiting")
        self.assertEqual([m for m in self.app.log_messages() if m.startswith("avisado: ")],
                         [f"avisado: {name} ainda tem um momento privado, o corte é tentado de novo a cada 30s"])
        self.app.close_request()
        self.app.wait(timeout=60)
        self.assert_no_frame_shows_the_window()


if __name__ == "__main__":
    unittest.main()
