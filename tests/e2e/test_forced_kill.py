"""A forced end (a crash, a power cut) costs at most 2 seconds of video: the
real program and encoder, killed with taskkill /F early in a file and later
on; the file must then play to its last frame and seek."""

import json
import os
import time
import unittest

from harness import ProgramTest, wait_for
from video_loss import CursorClock, kill_program, measure, newest_recording

MOST_LOST = 2.0  # seconds


class ForcedKill(ProgramTest):
    def kill_after(self, seconds):
        """Starts the program, kills it `seconds` into its recording and
        returns what the kill cost."""
        known = set(os.listdir(self.app.recordings)) if os.path.isdir(self.app.recordings) else set()
        with CursorClock() as clock:
            self.app.start()
            path = wait_for(lambda: newest_recording(self.app.recordings, known), timeout=180, step=0.02,
                            what="the recording file")
            appeared = time.monotonic()
            time.sleep(seconds)
            died = kill_program()
            self.app.wait(timeout=60)
        loss = measure(path, appeared, died, clock)
        print(f"killed {seconds} s into the file: {loss}", flush=True)
        return loss

    def test_forced_kill_early_and_late_loses_at_most_two_seconds(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2}))
        for seconds in (3, 20):
            with self.subTest(seconds=seconds):
                loss = self.kill_after(seconds)
                self.assertEqual(loss.problems, [], str(loss))
                self.assertGreater(loss.video, 0, "no frame reached the file")
                self.assertLessEqual(loss.recorded - loss.video, MOST_LOST, str(loss))
                self.assertLessEqual(loss.screen, MOST_LOST, str(loss))


if __name__ == "__main__":
    unittest.main(verbosity=2)
