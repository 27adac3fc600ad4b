"""The text on the screen, with the real encoder and the real reader under
Wine: words typed into notepad, then the person away; the text journal holds
them with the recording and the second into it where they were on the screen;
"--procurar" finds them "na tela"; the words of a private window, which was on
the screen meanwhile, are in no journal; and "Apagar…" > "Os últimos 15
minutos" takes them away with the moment."""

import datetime
import glob
import json
import os
import re
import subprocess
import time
import unittest

import urllib.parse

from harness import BUILD, Desktop, ProgramTest, read, wait_for, windows_path, wine, xdotool
import test_erase

TOOL = os.path.join(BUILD, "tests", "tools", "gt-private-window.exe")
READER = os.path.join(BUILD, "src", "gravador-tavu-leitor.exe")
WORDS = "Padaria Central orcamento aprovado"
PRIVATE_TITLE = "Extrato sigiloso Cofre"
LINE = re.compile(r"^(\d{2}):(\d{2}):(\d{2})\t([^\t]+)\t(\d+)\t(.+)$")


class ScreenText(ProgramTest):
    # The tray's erase, as the erase's own test does it.
    erase = test_erase.Erase.erase
    click_submenu_item = test_erase.Erase.click_submenu_item
    named_at = test_erase.Erase.named_at

    def setUp(self):
        super().setUp()
        # Without its reader the program reads nothing (and says so once):
        # a build without it fails here, not after minutes of waiting.
        self.assertTrue(os.path.exists(READER), f"{READER} is missing: run scripts/setup.sh, then scripts/build.sh")

    def text_journal(self):
        return self.app.journal("texto.txt")

    def text_lines(self):
        out = []
        for line in self.text_journal().splitlines():
            m = LINE.match(line)
            self.assertIsNotNone(m, line)
            out.append(m)
        return out

    def test_typed_words_are_read_while_away_found_and_erased(self):
        today = datetime.date.today()
        self.write_state("config.json", json.dumps({
            "avisar_ao_abrir": False, "quadros_por_segundo": 2, "minutos_por_arquivo": 1,
            "parar_sem_uso_minutos": 1, "titulos_privados": ["sigiloso"]}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60,
                                            what="notepad")
        Desktop.click((left + right) // 2, (top + bottom) // 2)
        xdotool("type", "--delay", "100", WORDS)
        typed = datetime.datetime.now()
        time.sleep(4)
        # A private window over notepad: recording stops while it shows.
        private = subprocess.Popen(["wine", TOOL, windows_path(os.path.join(self.root, "janela.txt")),
                                    PRIVATE_TITLE, "shown", "5"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.app.wait_log("janela privada na tela", timeout=60)
        self.assertEqual(private.wait(timeout=60), 0)
        self.app.wait_log("nenhuma janela privada na tela", timeout=60)
        Desktop.screenshot("texto-da-tela-digitado")

        # The person goes away: idle after a minute, and the reader starts
        # once the last file has been quiet for a while.
        self.app.wait_log_prefix("texto da tela: a pessoa saiu", timeout=240)
        started = time.monotonic()
        wait_for(lambda: "Padaria" in self.text_journal(), timeout=600, step=2, what="the words in the text journal")
        print(f"\nthe words were read {time.monotonic() - started:.1f} s after reading began", flush=True)
        lines = self.text_lines()
        hit = next(m for m in lines if "Padaria" in m.group(6))
        print("text journal:\n" + self.text_journal(), flush=True)
        # Small screen letters: the reader may take a capital for a small one,
        # which the search, blind to letter case, does not mind.
        self.assertIn("central", hit.group(6).lower())
        recording = hit.group(4)
        self.assertTrue(os.path.exists(os.path.join(self.app.recordings, recording)), recording)
        began = self.named_at(recording)
        shown = datetime.datetime.combine(today, datetime.time(*(int(hit.group(i)) for i in (1, 2, 3))))
        self.assertEqual(began + datetime.timedelta(seconds=int(hit.group(5))), shown)
        # Read from a frame of the typed words, not one before them.
        self.assertGreaterEqual(shown, typed - datetime.timedelta(seconds=10))
        self.assertLessEqual(shown, typed + datetime.timedelta(seconds=120))
        # The private window is in no journal.
        for kind in ("texto.txt", "atividade.txt"):
            self.assertNotIn("sigiloso", self.app.journal(kind).lower(), kind)
            self.assertNotIn("cofre", self.app.journal(kind).lower(), kind)

        # The search finds the words on the screen.
        self.assertEqual(self.app.run("--procurar", "padaria", timeout=120), 0)
        page = read(os.path.join(self.app.recordings, f"{self.app.user} procura.html"), "")
        self.assertIn("na tela", page)
        self.assertIn("<mark>Padaria</mark>", page)
        self.assertIn(urllib.parse.quote(recording), page)

        # The person comes back and erases the last 15 minutes.
        xdotool("mousemove", 300, 300)
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        self.erase("Os últimos 15 minutos")
        self.assertNotIn("Padaria", self.text_journal())


if __name__ == "__main__":
    unittest.main(verbosity=2)
