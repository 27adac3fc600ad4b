"""A locked screen and a sleeping machine, with the real FFmpeg recording.

Wine has neither a lock screen nor sleep: our gt-session tool sends the
program's window the notices Windows sends (WM_WTSSESSION_CHANGE,
WM_POWERBROADCAST), and waits for the window to handle them as the system
does before it suspends.
"""

import datetime
import glob
import json
import os
import re
import subprocess
import time
import unittest

from harness import BUILD, Desktop, ProgramTest, wait_for, wine
from test_recording import encoders

SESSION = os.path.join(BUILD, "tests", "tools", "gt-session.exe")


def session(word):
    """Sends the notice; returns how long the window took to handle it (s)."""
    r = wine(SESSION, word, timeout=120)
    if r.returncode != 0:
        raise AssertionError(f"gt-session {word}: exit status {r.returncode}")
    return int(r.stdout.decode().strip()) / 1000


def finished(path):
    """(duration, last frame's time) of a Matroska file. The muxer writes the
    duration only when the encoder finishes the file: a file whose encoder
    was killed has none."""
    fmt = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         capture_output=True, timeout=60)
    duration = json.loads(fmt.stdout or b"{}").get("format", {}).get("duration")
    packets = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                              "packet=pts_time", "-of", "csv=p=0", path], capture_output=True, timeout=60)
    times = [float(t) for t in packets.stdout.decode().split() if t and t != "N/A"]
    return (float(duration) if duration else None), (max(times) if times else None)


def started(path):
    """The local time a recording began, from its name."""
    stamp = re.search(r"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)\.mkv$", path).group(1)
    return datetime.datetime.strptime(stamp, "%Y-%m-%d %H-%M-%S")


class Session(ProgramTest):
    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def wait_new_recording(self, after, timeout=120):
        """The first recording that began at `after` or later (to the second)."""
        floor = after.replace(microsecond=0)
        return wait_for(lambda: [p for p in self.recordings() if started(p) >= floor], timeout,
                        what=f"a recording begun after {floor}")[0]

    def assert_complete(self, path, ended_at):
        duration, last = finished(path)
        self.assertIsNotNone(duration, f"{path}: no duration, the encoder did not finish it")
        self.assertIsNotNone(last, f"{path}: no frames")
        self.assertGreater(duration, 2)
        self.assertAlmostEqual(last, duration, delta=1.5, msg=f"{path}: plays to its end")
        end = started(path) + datetime.timedelta(seconds=duration)
        self.assertLess(abs((end - ended_at).total_seconds()), 10,
                        f"{path} ends at {end}, the session went away at {ended_at}")

    def test_lock_and_sleep_stop_cleanly_and_recording_comes_back(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        first = wait_for(self.recordings, timeout=120, what="a recording")[0]
        time.sleep(6)  # a few seconds of video

        locked_at = datetime.datetime.now()
        session("lock")
        self.app.wait_log("tela bloqueada, parando")
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder to stop at the lock")
        wait_for(lambda: "\t(tela bloqueada)\n" in self.app.journal(), timeout=30, what="the journal's reason")
        self.assert_complete(first, locked_at)
        # Nothing starts while the screen stays locked; the tray says why
        # (its status line is in the screenshot), and its menu still offers
        # the pauses and Desligar.
        menu = Desktop.wait_menu_layout("recording")
        Desktop.screenshot("tray-menu-locked")
        Desktop.close_menu()
        self.assertEqual(menu.state, "recording", "the tray menu while the screen is locked")
        time.sleep(3)
        self.assertEqual(encoders(), 0)
        self.assertEqual(self.recordings(), [first])

        unlocked_at = datetime.datetime.now()
        session("unlock")
        self.app.wait_log("tela desbloqueada, gravando de novo")
        second = self.wait_new_recording(unlocked_at)
        print(f"\nunlock to the next recording: {(started(second) - unlocked_at.replace(microsecond=0)).seconds} s",
              flush=True)
        time.sleep(6)

        asleep_at = datetime.datetime.now()
        took = session("suspend")
        print(f"the window held the suspension notice {took:.1f} s", flush=True)
        if took < 1.7:  # done within the time the system allows: nothing is left for after the sleep
            self.assertIn("\t(computador em suspensão)\n", self.app.journal())
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder to stop before the sleep")
        wait_for(lambda: "\t(computador em suspensão)\n" in self.app.journal(), timeout=30,
                 what="the journal's reason")
        self.assert_complete(second, asleep_at)
        resumed_at = datetime.datetime.now()
        session("resume")
        self.app.wait_log("computador voltou da suspensão, gravando de novo")
        self.wait_new_recording(resumed_at)
        time.sleep(4)

        # A remote session that disconnects is away like a locked one.
        session("disconnect")
        self.app.wait_log("sessão desconectada, parando")
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder to stop at the disconnect")
        wait_for(lambda: self.app.journal().count("\t(tela bloqueada)\n") == 2, timeout=30,
                 what="the journal's reason")
        connected_at = datetime.datetime.now()
        session("connect")
        self.app.wait_log("sessão conectada de novo, gravando de novo")
        third = self.wait_new_recording(connected_at)
        wait_for(lambda: encoders() == 1, timeout=60, what="recording after the connection")
        time.sleep(4)
        closed_at = datetime.datetime.now()
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)
        self.assert_complete(third, closed_at)

        journal = self.app.journal()
        self.assertEqual(journal.count("\t(tela bloqueada)\n"), 2, journal)  # the lock, the disconnect
        self.assertEqual(journal.count("\t(computador em suspensão)\n"), 1, journal)
        self.assertNotIn("falhou", journal)
        messages = self.app.log_messages()
        self.assertEqual([m for m in messages if m.startswith(("tela ", "computador ", "sessão "))],
                         ["tela bloqueada, parando", "tela desbloqueada, gravando de novo",
                          "computador em suspensão, parando", "computador voltou da suspensão, gravando de novo",
                          "sessão desconectada, parando", "sessão conectada de novo, gravando de novo"])
        self.assertFalse([m for m in messages if m.startswith("gravação parou")], messages)


if __name__ == "__main__":
    unittest.main(verbosity=2)
