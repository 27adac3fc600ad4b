"""Forced kills while recording, a short run (tests/e2e/kill_rounds.py): a
few rounds of start, record or act from the tray, taskkill /F; every count of
what a kill may leave behind must be 0. scripts/forced-kills.sh runs as many
rounds as asked and prints the counts with the video each kill cost."""

import os
import random
import unittest

from harness import ProgramTest
from kill_rounds import KillRounds

ROUNDS = int(os.environ.get("GT_KILL_ROUNDS", "10"))


class ForcedKills(ProgramTest):
    def test_kills_while_recording_leave_whole_files_and_no_encoder(self):
        seed = int(os.environ.get("GT_KILL_SEED") or random.randrange(1 << 30))
        print(f"\nseed {seed} (GT_KILL_SEED replays it)", flush=True)
        rng = random.Random(seed)
        rounds = KillRounds(self.app, rng)
        for _ in range(ROUNDS):
            rounds.round(rng.uniform(1, 5))
        print(f"\n{ROUNDS} forced kills, seed {seed}:\n{rounds.report()}", flush=True)
        self.assertEqual(rounds.failures(), {}, rounds.problems)


if __name__ == "__main__":
    unittest.main(verbosity=2)
