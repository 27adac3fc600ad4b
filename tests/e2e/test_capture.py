"""The capture a recording uses, with the encoder we ship.

Debian's Wine 8 reports Windows 7 unless told otherwise, where the program
records with gdigrab without trying Desktop Duplication. Here Wine tells the
program it runs on Windows 10, as the PCs it is made for do, so it first
tries Desktop Duplication: Wine's Direct3D cannot give the encoder's ddagrab
a device, so that fails at once, and the run records through the fallback,
gdigrab, as every other end-to-end run does. This test shows that fallback in
the log, as a person's first logon would see it, and that it is remembered
for the rest of the logon session (a volatile registry key, gone at log-off),
so a program started again does not try again."""

import glob
import json
import os
import unittest

from harness import ProgramTest, wait_for, wine

SESSION_KEY = r"HKCU\Software\GravadorTavu\Sessao"
# Wine's Windows version for one program.
APP_DEFAULTS = r"HKCU\Software\Wine\AppDefaults\gravador-tavu.exe"


class Capture(ProgramTest):
    def setUp(self):
        super().setUp()
        # A new logon: what an earlier test of this Wine session remembered
        # goes, as it would at log-off.
        wine("reg", "delete", SESSION_KEY, "/f")
        wine("reg", "add", APP_DEFAULTS, "/v", "Version", "/d", "win10", "/f", check=True)
        self.addCleanup(wine, "reg", "delete", APP_DEFAULTS, "/f")
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2}))

    def recording_grows(self):
        def size():
            files = glob.glob(os.path.join(self.app.recordings, "*.mkv"))
            return files and os.path.getsize(files[0])
        first = wait_for(size, timeout=120, what="a recording")
        wait_for(lambda: size() > first, timeout=120, step=1, what="the recording to grow")

    def capture_lines(self):
        return [m for m in self.app.log_messages() if m.startswith("captura: ")]

    def test_duplication_fails_under_wine_and_gdigrab_records_for_the_session(self):
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        lines = self.capture_lines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^captura: gdigrab \(a Duplicação da Área de Trabalho não iniciou: .+\)$")
        # The line comes before the run it names.
        messages = self.app.log_messages()
        self.assertLess(messages.index(lines[0]), messages.index('gravando (microfone: "")'))
        self.recording_grows()

        self.app.close_request()
        self.app.wait(timeout=60)
        self.app.start("--reaberto")
        wait_for(lambda: len(self.capture_lines()) == 2, timeout=120, what="the second run's capture line")
        self.assertEqual(self.capture_lines()[1],
                         "captura: gdigrab (a Duplicação da Área de Trabalho falhou antes nesta sessão)")
        wait_for(lambda: self.app.log_messages().count('gravando (microfone: "")') == 2, timeout=120,
                 what="the second run")
        query = wine("reg", "query", SESSION_KEY, "/v", "captura")
        self.assertIn(b"gdigrab", query.stdout)


if __name__ == "__main__":
    unittest.main()
