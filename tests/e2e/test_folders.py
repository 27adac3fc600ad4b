"""The recordings folder as a person may choose it: one that holds their own
videos, and one whose name has a % in it, with the real encoder."""

import datetime
import glob
import json
import os
import time
import unittest

from harness import ProgramTest, read, wait_for, windows_path


class Folders(ProgramTest):
    def start_in(self, folder, **settings):
        config = {"pasta": windows_path(folder), "avisar_ao_abrir": False, "quadros_por_segundo": 2}
        config.update(settings)
        self.write_state("config.json", json.dumps(config))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)

    def own_recordings(self, folder):
        return sorted(glob.glob(os.path.join(folder, f"{glob.escape(self.app.user)} *.mkv")))

    def test_a_folder_with_a_percent_records(self):
        folder = os.path.join(self.root, "100% certo %Y")
        self.start_in(folder)
        first = wait_for(lambda: self.own_recordings(folder), timeout=120, what="a recording in the folder")[0]
        self.assertRegex(os.path.basename(first), r"^José Tavu \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.mkv$")
        wait_for(lambda: os.path.getsize(first) > 0, timeout=60, what="frames in it")
        self.assertNotIn("Could not get segment filename", self.app.log())

    def test_the_persons_own_video_stays_through_the_size_limit(self):
        folder = os.path.join(self.root, "Vídeos")
        os.makedirs(folder)
        # The person's own, older than every recording, and two earlier
        # recordings of the program: the limit leaves room for none of them.
        long_ago = time.time() - 3 * 24 * 3600
        own = {"Férias 2019.mkv": 4000, "José Tavu 2019-01-01.mkv": 4000, "aula.MKV": 4000}
        for name, size in own.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"v" * size)
            os.utime(os.path.join(folder, name), (long_ago, long_ago))
        yesterday = datetime.date.today() - datetime.timedelta(days=1)
        earlier = [os.path.join(folder, f"{self.app.user} {yesterday.isoformat()} 0{h}-00-00.mkv") for h in (8, 9)]
        for i, path in enumerate(earlier):
            with open(path, "wb") as f:
                f.write(b"v" * 4000)
            os.utime(path, (long_ago + 3600 * (i + 1), long_ago + 3600 * (i + 1)))
        self.start_in(folder, limite_gb=5000 / 2**30)
        # The keeper's first pass at start takes the older recording; the
        # newer one is the newest until the encoder's first file exists.
        self.app.wait_log(f"apagou a mais antiga para ficar no limite: {os.path.basename(earlier[0])}", timeout=120)
        wait_for(lambda: len(self.own_recordings(folder)) >= 1 and not os.path.exists(earlier[0]), timeout=120,
                 what="the oldest recording deleted")
        today = datetime.date.today().isoformat()
        wait_for(lambda: [p for p in self.own_recordings(folder) if today in p and os.path.getsize(p) > 0],
                 timeout=120, what="the encoder's own recording")
        for name, size in own.items():
            self.assertEqual(os.path.getsize(os.path.join(folder, name)), size, name)
        self.assertFalse(any("Férias" in m or "aula" in m or "2019-01-01" in m for m in self.app.log_messages()),
                         self.app.log())


if __name__ == "__main__":
    unittest.main()
