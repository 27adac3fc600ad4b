"""Benchmark (prints figures): the program under Wine with the real encoder,
killed with taskkill /F round after round on the same folders
(tests/e2e/kill_rounds.py). About half of the rounds only record and are
killed at a random moment, half of those in a file's first 5 seconds: for
each, the seconds of video lost and whether the file plays to its last frame
and seeks. The other rounds pause, resume or switch the microphone from the
tray just before the kill. After every kill it counts what the kill left
behind: encoders left running, recordings ffprobe cannot read, state and
settings files that are not a version the program writes, journal lines
that are not whole. Exits with 1 when one of those counts is not 0.

    GT_BUILD=build/windows python3 tests/bench/bench_forced_kills.py [rounds] [seed]

Needs the display and Wine prefix of scripts/wine-env.sh
(scripts/forced-kills.sh sets them up).
"""

import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Program, wait_for  # noqa: E402
from kill_rounds import KillRounds  # noqa: E402
from video_loss import CursorClock, kill_program, measure  # noqa: E402


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else int(time.time())
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="gravador-kills.")
    app = Program(root)
    losses = []

    def record(kills, moment):
        """Records with the cursor clock running, kills `moment` seconds into
        the newest file and measures what that cost."""
        with CursorClock() as clock:
            path = wait_for(lambda: kills.recordings() - kills.known, timeout=180, step=0.02,
                            what="the recording file")
            path = os.path.join(app.recordings, max(path))
            appeared = time.monotonic()
            time.sleep(moment)
            died = kill_program()
            app.wait(timeout=60)
        losses.append(measure(path, appeared, died, clock))

    print(f"{rounds} forced kills (taskkill /F), seed {seed}:", flush=True)
    kills = KillRounds(app, rng)
    try:
        for n in range(1, rounds + 1):
            moment = rng.uniform(0, 5) if n % 2 else rng.uniform(5, 60)
            measured = len(losses)
            action = kills.round(moment, record)
            if len(losses) > measured:
                print(f"{n:3}: killed {moment:4.1f} s into the file: {losses[-1]}", flush=True)
            else:
                print(f"{n:3}: killed after {action}", flush=True)
    finally:
        app.kill()
        shutil.rmtree(root, ignore_errors=True)
    worst = max((loss.worst for loss in losses), default=0.0)
    bad = sum(1 for loss in losses if loss.problems or loss.worst > 2.0)
    print(f"video: most lost {worst:.2f} s; kills over 2 s or with a faulty file: {bad} of {len(losses)}")
    print("what the kills left behind:\n" + kills.report(), flush=True)
    failures = kills.failures()
    if failures:
        print(f"must be 0: {failures}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
