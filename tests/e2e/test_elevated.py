"""Typing in front of a window that runs elevated, under Wine.

On Windows a program at medium integrity gets no Raw Input from a window
that runs elevated (UIPI), while the last-input tick still moves: the mouse
used there would read as typing, so the program guesses nothing while such a
window is in front. Wine has neither integrity levels nor UIPI. Our
gt-elevated-window stands for such a window the one way Wine allows: its
token refuses to be queried, as an elevated process's token refuses a program
at medium integrity. Keys typed into it must give no typing line; typed into
notepad they still do.
"""

import datetime
import json
import os
import subprocess
import time
import unittest

from harness import BUILD, Desktop, ProgramTest, wait_for, wine, xdotool

ELEVATED = os.path.join(BUILD, "tests", "tools", "gt-elevated-window.exe")
ELEVATED_TITLE = "Administrador: Prompt de Comando"


def typing_lines(text):
    return [line for line in text.splitlines() if line.split("\t")[1:2] == ["digitou"]]


class Elevated(ProgramTest):
    def setUp(self):
        super().setUp()
        self.others = []

    def tearDown(self):
        for name, proc in self.others:
            wine("taskkill", "/F", "/IM", name)
            proc.kill()
            proc.wait(timeout=30)
        super().tearDown()

    def open_window(self, command, name, title):
        proc = subprocess.Popen(["wine", *command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.others.append((name, proc))
        rect = wait_for(lambda: Desktop.window_rect(title), timeout=60, what=title)
        time.sleep(1)
        return rect

    def type_into(self, rect, text):
        left, top, right, bottom = rect
        xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        time.sleep(1)  # the click's own input is long past when the keys come
        xdotool("type", "--delay", "120", text)

    def test_no_typing_is_written_while_an_elevated_window_is_in_front(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        clicks = lambda: self.app.journal("cliques e teclado.txt")

        notepad = self.open_window(["notepad"], "notepad.exe", "Untitled - Notepad")
        self.type_into(notepad, "ola")
        wait_for(lambda: typing_lines(clicks()), timeout=30, what="the typing in notepad")

        elevated = self.open_window([ELEVATED, ELEVATED_TITLE, "120"], "gt-elevated-window.exe", ELEVATED_TITLE)
        self.type_into(elevated, "net user administrador")
        Desktop.screenshot("janela-elevada")
        # The period would close 3 s after its last key; the looks come four
        # times a second while the person types.
        time.sleep(6)
        self.assertEqual(len(typing_lines(clicks())), 1, clicks())
        # Its clicks are journaled (Wine passes them on) and it is the window
        # in front: only the guess was held back.
        self.assertIn("\tgt-elevated-window\t" + ELEVATED_TITLE, self.app.journal())

        wine("taskkill", "/F", "/IM", "gt-elevated-window.exe")
        wait_for(lambda: Desktop.window_rect(ELEVATED_TITLE) is None, timeout=60, what="the stand-in to close")
        self.type_into(notepad, "mundo")
        wait_for(lambda: len(typing_lines(clicks())) == 2, timeout=30, what="the typing in notepad again")


if __name__ == "__main__":
    unittest.main(verbosity=2)
