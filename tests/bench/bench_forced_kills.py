"""Benchmark (prints figures, asserts nothing): the program under Wine with
the real encoder, killed with taskkill /F at random moments of its recording,
half of them in a file's first 5 seconds; for each kill, the seconds lost and
whether the file plays to its last frame and seeks.

    GT_BUILD=build/windows python3 tests/bench/bench_forced_kills.py [rounds] [seed]

Needs the display and Wine prefix of scripts/wine-env.sh
(scripts/forced-kills.sh sets them up).
"""

import json
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Program, wait_for  # noqa: E402
from video_loss import CursorClock, kill_program, measure, newest_recording  # noqa: E402


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else int(time.time())
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="gravador-kills.")
    app = Program(root)
    os.makedirs(app.data, exist_ok=True)
    with open(app.file("config.json"), "w") as f:
        json.dump({"avisar_ao_abrir": False, "quadros_por_segundo": 2}, f)
    print(f"{rounds} forced kills (taskkill /F) at random moments, seed {seed}:", flush=True)
    worst, bad = 0.0, 0
    try:
        for n in range(1, rounds + 1):
            moment = rng.uniform(0, 5) if n % 2 else rng.uniform(5, 60)
            known = set(os.listdir(app.recordings)) if os.path.isdir(app.recordings) else set()
            with CursorClock() as clock:
                app.start()
                path = wait_for(lambda: newest_recording(app.recordings, known), timeout=180, step=0.02,
                                what="the recording file")
                appeared = time.monotonic()
                time.sleep(moment)
                died = kill_program()
                app.wait(timeout=60)
            loss = measure(path, appeared, died, clock)
            worst = max(worst, loss.worst)
            bad += bool(loss.problems) or loss.worst > 2.0
            print(f"{n:2}: killed {moment:4.1f} s into the file: {loss}", flush=True)
    finally:
        app.kill()
        shutil.rmtree(root, ignore_errors=True)
    print(f"most lost: {worst:.2f} s; kills over 2 s or with a faulty file: {bad} of {rounds}")


if __name__ == "__main__":
    main()
