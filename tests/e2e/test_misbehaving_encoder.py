"""An encoder that misbehaves, end to end: the real program under Wine with
the stand-in encoder (tests/tools/fake_encoder.cpp) beside it as its
encoder, given one behaviour per encoder run through a plan. For each
misbehaviour: the program's reaction, no encoder left running, the
program's peak memory, and what its log says.

The cases that wait for the files' stall watch (90 s without a growing
recording, for an encoder that gives no progress) run only with GT_SLOW=1; scripts/misbehaving-encoder.sh runs every case and
prints the figures.
"""

import datetime
import os
import re
import shutil
import subprocess
import time
import unittest

from harness import BUILD, LAUNCH, PROGRAM, Program, ProgramTest, read, wait_for, wine, wine_processes

FAKE = os.path.join(BUILD, "tests", "tools", "fake-encoder.exe")
SLOW = os.environ.get("GT_SLOW") == "1"
MIB = 1 << 20
# Growth of the program's peak memory that still counts as bounded: the
# floods below are 64 and 128 MiB.
BOUND_MIB = 16

FIGURES = []


def figure(case, text):
    FIGURES.append(f"{case}: {text}")


def encoders():
    return wine_processes("gravador-tavu-ffmpeg.exe")


def memory_mib(pid, field):
    """VmHWM (the peak so far) or VmRSS of a process, in MiB."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


class FakeEncoderProgram(Program):
    """A copy of the program whose encoder is the stand-in, run after run
    following the plan (a list of runs, each a list of NAME=VALUE)."""

    def __init__(self, root, plan, env=()):
        super().__init__(root)
        self.bin = os.path.join(root, "programa")
        os.makedirs(self.bin)
        self.exe = os.path.join(self.bin, "gravador-tavu.exe")
        shutil.copy(PROGRAM, self.exe)
        shutil.copy(FAKE, os.path.join(self.bin, "gravador-tavu-ffmpeg.exe"))
        self.plan = os.path.join(root, "plano.txt")
        with open(self.plan, "w") as f:
            f.write("".join("\t".join(run) + "\n" for run in plan))
        self.extra = ["--env", "GT_FAKE_PLAN=Z:" + self.plan.replace("/", "\\")]
        for pair in env:
            self.extra += ["--env", pair]

    def start(self, *args):
        self.proc = subprocess.Popen(["wine", LAUNCH, *self.environment(), *self.extra, "--", self.exe, *args],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.proc

    def pid(self):
        return wait_for(lambda: [p for p, _ in wine_processes("gravador-tavu.exe")], what="the program")[0]

    def stamped(self):
        """The log as (time, message) pairs; a message that holds line feeds
        (an encoder's last words) goes on over the lines without a stamp."""
        out = []
        for line in self.log().splitlines():
            try:
                out.append((datetime.datetime.strptime(line[:19], "%Y/%m/%d %H:%M:%S"), line[20:]))
            except ValueError:
                if out:
                    out[-1] = (out[-1][0], out[-1][1] + "\n" + line)
        return out

    def count(self, prefix):
        return sum(1 for m in self.log_messages() if m.startswith(prefix))


class MisbehavingEncoder(ProgramTest):
    @classmethod
    def tearDownClass(cls):
        if FIGURES:
            print("\n" + "\n".join(FIGURES))

    def tearDown(self):
        super().tearDown()
        for pid, _ in encoders():  # never left for the next test
            wine("taskkill", "/F", "/PID", str(pid))

    def program(self, plan, settings='{"avisar_ao_abrir": false}', env=()):
        self.app = FakeEncoderProgram(self.root, plan, env)
        self.write_state("config.json", settings)
        return self.app

    def close_and_check(self, case):
        """Asks the program to close as the system would, and checks that it
        ends with its encoder."""
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)
        wait_for(lambda: not encoders(), timeout=20, what="no encoder left")
        figure(case, "encoders left after the program ended: 0")

    def test_exits_at_once_crashes_floods_and_ignores_q(self):
        flood = 64 * MIB
        app = self.program([
            ["GT_FAKE_STDERR=[gdigrab @ 0000000000a1b2c3] Failed to capture image (error 5)", "GT_FAKE_EXIT=1"],
            ["GT_FAKE_MKV=once", "GT_FAKE_STDERR=[segment @ 0000000000a1b2c3] prestes a cair", "GT_FAKE_CRASH=1"],
            [f"GT_FAKE_FLOOD={flood}", "GT_FAKE_STDERR=fim do jorro", "GT_FAKE_EXIT=1"],
            ["GT_FAKE_MKV=grow", "GT_FAKE_Q=ignore"],
        ])
        app.start()
        app.wait_log_prefix("gravação parou: exit status 1: [gdigrab", timeout=120)
        pid = app.pid()
        baseline = memory_mib(pid, "VmHWM")

        # Each quick failure is logged with the encoder's last words and
        # retried after 5, 10, then 20 s.
        wait_for(lambda: app.count("gravação parou: ") >= 3, timeout=120, what="three failed runs")
        peak = memory_mib(pid, "VmHWM")
        wait_for(lambda: app.count("gravando (microfone: ") >= 4, timeout=90, what="the fourth run")
        self.assertLessEqual(len(encoders()), 1)
        messages = app.log_messages()
        self.assertIn("gravação parou: exit status 1: [gdigrab @ 0000000000a1b2c3] Failed to capture image (error 5)",
                      messages)
        self.assertIn("gravação parou: exit status 3221225477: [segment @ 0000000000a1b2c3] prestes a cair", messages)
        flooded = [m for _, m in app.stamped() if m.startswith("gravação parou: exit status 1: x")]
        self.assertEqual(len(flooded), 1, messages)
        self.assertTrue(flooded[0].endswith("\nfim do jorro"), flooded[0][-80:])
        self.assertLessEqual(len(flooded[0].encode()), len("gravação parou: exit status 1: ".encode()) + 2000)
        stamped = app.stamped()
        stops = [t for t, m in stamped if m.startswith("gravação parou: ")]
        starts = [t for t, m in stamped if m.startswith("gravando (microfone: ")]
        waits = [(starts[i + 1] - stops[i]).total_seconds() for i in range(3)]
        for waited, back_off in zip(waits, (5, 10, 20)):
            self.assertGreaterEqual(waited, back_off - 1, waits)
        self.assertIn("(a gravação falhou, tentando de novo)", app.journal())
        figure("exits at once", f"logged with its error line, retried after {waits[0]:.0f} s")
        figure("crashes", f"logged as exit status 3221225477 with its error line, retried after {waits[1]:.0f} s")
        figure("floods 64 MiB", f"log line of {len(flooded[0].encode())} bytes (the last 2000 of the flood); "
               f"program peak {baseline:.1f} -> {peak:.1f} MiB")
        self.assertLess(peak - baseline, BOUND_MIB, f"peak memory {baseline:.1f} -> {peak:.1f} MiB")

        # The fourth run ignores q: the close waits 8 s, then kills it, and
        # says so.
        wait_for(lambda: app.count("gravando (microfone: ") == 4 and len(encoders()) == 1, timeout=30,
                 what="the encoder that ignores q")
        peak = memory_mib(pid, "VmHWM")
        asked = time.monotonic()
        self.close_and_check("ignores q")
        took = time.monotonic() - asked
        app.wait_log_prefix("ffmpeg não saiu em ")
        killed = [m for m in app.log_messages() if m.startswith("ffmpeg não saiu em ")][0]
        figure("ignores q", f"closed in {took:.1f} s; log: {killed!r}; program peak {peak:.1f} MiB")

    def test_device_listing_that_floods(self):
        # With the microphone wanted the encoder lists its devices before
        # each run; the second listing floods its output with 128 MiB.
        flood = 128 * MIB
        app = self.program([
            ["GT_FAKE_STDERR=dshow: Could not find output pin", "GT_FAKE_EXIT=1"],
            [f"GT_FAKE_FLOOD={flood}", "GT_FAKE_MKV=grow"],
        ], settings='{"avisar_ao_abrir": false, "microfone": true}')
        app.start()
        app.wait_log_prefix("gravação parou: exit status 1: dshow", timeout=120)
        pid = app.pid()
        baseline = memory_mib(pid, "VmHWM")
        wait_for(lambda: app.count("gravando (microfone: ") >= 2, timeout=120, what="the second run")
        peak = memory_mib(pid, "VmHWM")
        self.assertTrue(app.log_messages()[-1].startswith('gravando (microfone: "@device_cm_'), app.log_messages())
        figure("floods its device listing with 128 MiB", f"microphone still found; program peak {baseline:.1f} -> "
               f"{peak:.1f} MiB")
        self.assertLess(peak - baseline, BOUND_MIB, f"peak memory {baseline:.1f} -> {peak:.1f} MiB")
        self.close_and_check("floods its device listing")

    def test_stops_writing_video_and_goes_on_writing_sound(self):
        # What the real encoder does while the secure desktop is up with the
        # microphone on, when its screen grabber gives no frame without
        # failing: the file grows with sound, the progress goes on, and its
        # count of video frames stands still after 4 s.
        app = self.program([["GT_FAKE_MKV=grow", "GT_FAKE_PROGRESS=4", "GT_FAKE_LIFE=300"],
                            ["GT_FAKE_MKV=grow", "GT_FAKE_PROGRESS=600"]],
                           settings='{"avisar_ao_abrir": false, "microfone": true}')
        app.start()
        app.wait_log_prefix("gravando (microfone: ", timeout=120)
        pid = app.pid()
        started = time.monotonic()
        app.wait_log("o vídeo parou: nenhum quadro novo há 15s, reiniciando", timeout=60)
        noticed = time.monotonic() - started
        wait_for(lambda: not encoders(), timeout=20, what="the encoder without video killed")
        stalled = [m for m in app.log_messages() if m.startswith("gravação parou: travado")]
        self.assertEqual(len(stalled), 1, app.log_messages())
        self.assertNotIn("progress=", stalled[0])  # its progress is no part of its last words
        wait_for(lambda: app.count("gravando (microfone: ") >= 2, timeout=120, what="the run after the stall")
        wait_for(lambda: len(encoders()) == 1, timeout=20, what="the new encoder")
        figure("stops writing video, goes on with sound",
               f"killed as stalled {noticed:.0f} s after its start (frames still from 4 s), recording again; "
               f"program peak {memory_mib(pid, 'VmHWM'):.1f} MiB")
        self.close_and_check("stops writing video")

    @unittest.skipUnless(SLOW, "waits for the 90 s stall watch (GT_SLOW=1)")
    def test_stops_writing_but_keeps_running(self):
        # The stand-in lives past the 90 s watch (it ends itself after 60 s
        # unless told otherwise).
        app = self.program([["GT_FAKE_MKV=once", "GT_FAKE_LIFE=300"], ["GT_FAKE_MKV=grow"]])
        app.start()
        app.wait_log_prefix("gravando (microfone: ", timeout=120)
        pid = app.pid()
        app.wait_log("o vídeo parou de crescer há 1m30s, reiniciando", timeout=150)
        app.wait_log_prefix("gravação parou: travado", timeout=30)
        wait_for(lambda: not encoders(), timeout=20, what="the stalled encoder killed")
        # The activity journal takes the reason at its next pass.
        wait_for(lambda: "(o vídeo parou de crescer, tentando de novo)" in app.journal(), timeout=30,
                 what="the reason in the activity journal")
        # The next run comes after the first stall's 60 s wait.
        wait_for(lambda: app.count("gravando (microfone: ") >= 2, timeout=120, what="the run after the stall")
        stamped = app.stamped()
        stalled = [t for t, m in stamped if m.startswith("gravação parou: travado")][0]
        again = [t for t, m in stamped if m.startswith("gravando (microfone: ")][1]
        self.assertGreaterEqual((again - stalled).total_seconds(), 59)
        figure("stops writing", f"killed as stalled, recording again {(again - stalled).total_seconds():.0f} s later; "
               f"program peak {memory_mib(pid, 'VmHWM'):.1f} MiB")
        self.close_and_check("stops writing")

    @unittest.skipUnless(SLOW, "waits for the 90 s stall watch (GT_SLOW=1)")
    def test_writes_to_a_folder_that_disappears(self):
        app = self.program([["GT_FAKE_MKV=grow", "GT_FAKE_LIFE=300"], ["GT_FAKE_MKV=grow"]])
        app.start()
        app.wait_log_prefix("gravando (microfone: ", timeout=120)
        pid = app.pid()
        wait_for(lambda: os.path.isdir(app.recordings) and os.listdir(app.recordings), timeout=30,
                 what="a recording")
        shutil.rmtree(app.recordings)  # a removed drive, or a person deleting it
        app.wait_log("o vídeo parou de crescer há 1m30s, reiniciando", timeout=150)
        wait_for(lambda: not encoders(), timeout=20, what="the encoder killed")
        # The next run records into the folder again.
        wait_for(lambda: app.count("gravando (microfone: ") >= 2, timeout=120, what="the run after the stall")
        wait_for(lambda: os.path.isdir(app.recordings) and any(n.endswith(".mkv") for n in os.listdir(app.recordings)),
                 timeout=30, what="a new recording in the folder made again")
        app.wait_log_prefix("a pasta das gravações tinha sumido, criada de novo: ")
        figure("folder disappears", "killed as stalled; the next run made the folder again and records; "
               f"program peak {memory_mib(pid, 'VmHWM'):.1f} MiB")
        self.close_and_check("folder disappears")


if __name__ == "__main__":
    unittest.main(verbosity=2)
