"""The journals and the disk keeper with the real program under Wine: clicks,
typing into notepad, the foreground window, the coverage minutes and the
retention of recordings, driven with xdotool as a person would."""

import datetime
import glob
import json
import os
import re
import subprocess
import time
import unittest

from harness import Desktop, ProgramTest, read, wait_for, wine, xdotool

# The virtual desktop that the encoder records whole.
SCREEN = (1280, 720)
MiB = 1 << 20


def journal_lines(text):
    return [line.split("\t") for line in text.splitlines()]


def clock_of(stamp, day):
    """A journal's HH:MM:SS or HH:MM:SS.t on the day, as a datetime."""
    return datetime.datetime.combine(day, datetime.time.fromisoformat(stamp))


class Journals(ProgramTest):
    def start(self, settings):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, **settings}))
        self.app.start()

    def press(self, x, y, button):
        """A press held long enough for the 30 ms samples to see it."""
        xdotool("mousemove", x, y)
        time.sleep(0.3)
        xdotool("mousedown", button)
        time.sleep(0.2)
        xdotool("mouseup", button)
        time.sleep(0.5)

    def coverage(self):
        counts = {}
        for parts in journal_lines(self.app.journal("resumo.txt")):
            if len(parts) == 2 and parts[1].isdigit():
                counts[parts[0]] = int(parts[1])
        return counts

    def test_clicks_typing_window_pause_and_minutes(self):
        started = datetime.datetime.now()
        today = started.date()
        self.start({"quadros_por_segundo": 2})
        self.app.wait_log('gravando (microfone: "")', timeout=120)

        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60,
                                            what="notepad")
        time.sleep(1)
        # The clicks land on notepad's text area or on the desktop; each place
        # is checked against the journal.
        inside = ((left + right) // 2, (top + bottom) // 2)
        places = [(*inside, 1), (641, 333, 1), (0, 0, 1), (1279, 600, 1), (inside[0] + 20, inside[1] + 10, 3)]
        for x, y, button in places:
            self.press(x, y, button)
        # The right click's menu goes with a left click away from it, which
        # also puts the typing focus into notepad; the mouse then stands still.
        self.press(*inside, 1)
        places.append((*inside, 1))
        time.sleep(1)
        typing_from = datetime.datetime.now()
        xdotool("type", "--delay", "120", "ola mundo do gravador")
        typing_to = datetime.datetime.now()

        def typed():
            lines = [p for p in journal_lines(self.app.journal("cliques e teclado.txt")) if p[1] == "digitou"]
            return lines or None

        # The presses and the windows that came and went made no typing: the
        # one period is the typing's.
        wait_for(typed, timeout=30, what="the typing line")
        time.sleep(4)
        typing = typed()
        self.assertEqual(len(typing), 1, self.app.journal("cliques e teclado.txt"))
        start = clock_of(typing[0][0], today)
        end = clock_of(typing[0][2].removeprefix("até "), today)
        # Tenths are truncated; the end runs up to half a second past the last key.
        self.assertLessEqual(typing_from - datetime.timedelta(seconds=0.2), start)
        self.assertLessEqual(start, typing_from + datetime.timedelta(seconds=0.5))
        self.assertLessEqual(typing_to - datetime.timedelta(seconds=0.3), end)
        self.assertLessEqual(end, typing_to + datetime.timedelta(seconds=0.8))

        clicks = [p for p in journal_lines(self.app.journal("cliques e teclado.txt")) if p[1].startswith("clique")]
        self.assertEqual([p[1] for p in clicks], ["clique direito" if b == 3 else "clique" for _, _, b in places])
        for (x, y, _), line in zip(places, clicks):
            self.assertEqual(len(line), 4, line)
            fx, fy = float(line[2]), float(line[3])
            # Three decimals of 1280 and 720 pixels: within a pixel.
            self.assertLessEqual(abs(fx * SCREEN[0] - x), 1, (x, y, line))
            self.assertLessEqual(abs(fy * SCREEN[1] - y), 1, (x, y, line))

        activity = journal_lines(self.app.journal())
        self.assertEqual(activity[0][1:], ["(app aberto, versão 1.5.0)"])
        self.assertIn(["notepad", "Untitled - Notepad"], [line[1:] for line in activity])

        # A minute of recording is counted before the pause.
        wait_for(lambda: self.coverage().get("gravando", 0) >= 1, timeout=90, step=1, what="a counted minute")
        counts = self.coverage()
        self.assertEqual(list(counts), ["gravando", "pausado", "desligado", "sem uso", "parado por outro motivo",
                                        "app fechado ou computador desligado"])
        self.assertRegex(self.app.journal("resumo.txt"), r"^Resumo de \d{4}-\d\d-\d\d, em minutos\n")
        self.assertRegex(self.app.journal("resumo.txt"), r"\natualizado às \d\d:\d\d\n$")

        Desktop.click_menu_item("Pausar 15 minutos", "recording")
        until = (datetime.datetime.now() + datetime.timedelta(minutes=15))
        reason = wait_for(lambda: [p for p in journal_lines(self.app.journal()) if p[1].startswith("(pausado")],
                          timeout=60, what="the pause in the activity journal")
        self.assertEqual(len(reason), 1)
        self.assertRegex(reason[0][1], r"^\(pausado pela pessoa até \d\d/\d\d \d\d:\d\d\)$")
        shown = datetime.datetime.strptime(reason[0][1][len("(pausado pela pessoa até "):-1], "%d/%m %H:%M")
        self.assertLessEqual(abs((until.replace(year=shown.year, second=0, microsecond=0) - shown).total_seconds()),
                             60)
        # No clicks while paused.
        before = self.app.journal("cliques e teclado.txt")
        self.press(700, 400, 1)
        self.assertEqual(self.app.journal("cliques e teclado.txt"), before)

        self.app.close_request()
        self.assertEqual(self.app.wait(), 0)
        self.assertEqual(journal_lines(self.app.journal())[-1][1:], ["(app fechado pelo sistema)"])
        Desktop.screenshot("journals-notepad")

    def test_quick_clicks_are_each_one_line_and_never_typing(self):
        today = datetime.date.today()
        self.start({"quadros_por_segundo": 2})
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60,
                                            what="notepad")
        time.sleep(1)
        inside = ((left + right) // 2, (top + bottom) // 2)
        # Plain clicks as xdotool sends them, press and release together:
        # on notepad's text and on the bare desktop.
        places = [(*inside, "clique"), (1000, 150, "clique"), (1200, 500, "clique")]
        for x, y, _ in places:
            xdotool("mousemove", x, y, "click", 1)
            time.sleep(0.4)
        # Both buttons at once, then a click away from notepad's menu.
        both = (inside[0] - 40, inside[1])
        xdotool("mousemove", *both, "mousedown", 1, "mousedown", 3, "mouseup", 1, "mouseup", 3)
        time.sleep(0.6)
        xdotool("mousemove", 1000, 150, "click", 1)
        places += [(*both, "clique"), (*both, "clique direito"), (1000, 150, "clique")]
        time.sleep(0.4)
        # A double click, then a burst of ten clicks at ten places in a second.
        xdotool("mousemove", inside[0], inside[1] + 20, "click", "--repeat", 2, "--delay", 80, 1)
        places += [(inside[0], inside[1] + 20, "clique")] * 2
        time.sleep(0.4)
        burst = [(inside[0] - 90 + 20 * i, inside[1] - 30) for i in range(10)]
        chain = []
        for x, y in burst:
            chain += ["mousemove", x, y, "click", 1, "sleep", 0.1]
        xdotool(*chain)
        places += [(x, y, "clique") for x, y in burst]

        def clicks():
            lines = [p for p in journal_lines(self.app.journal("cliques e teclado.txt")) if p[1].startswith("clique")]
            return lines if len(lines) >= len(places) else None

        lines = wait_for(clicks, timeout=30, what="every click in the journal")
        self.assertEqual([p[1] for p in lines], [event for _, _, event in places], lines)
        for (x, y, _), line in zip(places, lines):
            self.assertEqual(len(line), 4, line)
            self.assertLessEqual(abs(float(line[2]) * SCREEN[0] - x), 1, (x, y, line))
            self.assertLessEqual(abs(float(line[3]) * SCREEN[1] - y), 1, (x, y, line))
        # Both buttons: one moment, the left first.
        self.assertLessEqual(abs((clock_of(lines[4][0], today) - clock_of(lines[3][0], today)).total_seconds()), 0.1)
        # The ten clicks of the burst came within about a second.
        burst_lines = lines[-10:]
        self.assertLessEqual((clock_of(burst_lines[-1][0], today) - clock_of(burst_lines[0][0], today)).total_seconds(),
                             3, burst_lines)
        # A typing period would have closed 3.5 s after the last click.
        time.sleep(5)
        journal = self.app.journal("cliques e teclado.txt")
        self.assertNotIn("\tdigitou\t", journal)

        # Typing into notepad still gives its one period.
        xdotool("mousemove", *inside, "click", 1)
        time.sleep(1)
        typing_from = datetime.datetime.now()
        xdotool("type", "--delay", "120", "ola")
        wait_for(lambda: "\tdigitou\t" in self.app.journal("cliques e teclado.txt"), timeout=30,
                 what="the typing line")
        time.sleep(4)  # time for a second period, which must not come
        typed = [p for p in journal_lines(self.app.journal("cliques e teclado.txt")) if p[1] == "digitou"]
        self.assertEqual(len(typed), 1, self.app.journal("cliques e teclado.txt"))
        start = clock_of(typed[0][0], today)
        self.assertLessEqual(typing_from - datetime.timedelta(seconds=0.2), start)
        self.assertLessEqual(start, typing_from + datetime.timedelta(seconds=0.6))
        self.app.close_request()
        self.assertEqual(self.app.wait(), 0)

    def test_recordings_beyond_the_limit_go_oldest_first(self):
        os.makedirs(self.app.recordings, exist_ok=True)
        old = time.time() - 3 * 24 * 3600
        names = []
        for i in range(4):
            name = f"José Tavu 2026-01-0{i + 1} 10-00-00.mkv"
            path = os.path.join(self.app.recordings, name)
            with open(path, "wb") as f:
                f.write(b"\x1a" * MiB)
            os.utime(path, (old + i * 3600, old + i * 3600))
            names.append(name)
        empty = os.path.join(self.app.recordings, "José Tavu 2026-01-05 10-00-00.mkv")
        open(empty, "wb").close()
        os.utime(empty, (old, old))
        journal = os.path.join(self.app.recordings, "José Tavu 2026-01-01 atividade.txt")
        with open(journal, "wb") as f:
            f.write(b"x" * (3 * MiB))  # journals are neither counted nor deleted
        # 2.5 MiB: of four files of 1 MiB, the two oldest must go.
        self.start({"limite_gb": 2.5 / 1024})
        self.app.wait_log(f"apagou a mais antiga para ficar no limite: {names[1]}", timeout=60)
        messages = self.app.log_messages()
        deleted = [m for m in messages if m.startswith("apagou")]
        self.assertEqual(deleted, ["apagou gravação vazia: José Tavu 2026-01-05 10-00-00.mkv",
                                   f"apagou a mais antiga para ficar no limite: {names[0]}",
                                   f"apagou a mais antiga para ficar no limite: {names[1]}"])
        left = sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.app.recordings, "*2026-01-*.mkv")))
        self.assertEqual(left, names[2:])
        self.assertTrue(os.path.exists(journal))
        self.app.close_request()
        self.assertEqual(self.app.wait(), 0)


if __name__ == "__main__":
    unittest.main()
