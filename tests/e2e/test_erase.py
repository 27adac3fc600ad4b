"""Erasing a moment with the real program and the bundled encoder under Wine:
a few minutes in notepad, then "Apagar…" > "Os últimos 15 minutos" from the
tray, then "Tudo de hoje"; what came before the range stays whole, frame for
frame and line for line. And a recording that another program holds open
cannot be cut: the person is told, and every file stays whole."""

import datetime
import hashlib
import os
import re
import subprocess
import time
import unittest

from harness import BUILD, CAPTION, Desktop, ProgramTest, grab, menu_rows, wait_for, windows_path, wine, xdotool

PROBE = os.path.join(BUILD, "tests", "tools", "gt-probe.exe")
ERASE = "Apagar…"
# The submenu's items, in order: reached with the keyboard once it is open.
SUBMENU = ["Os últimos 15 minutos", "A última hora", "Tudo de hoje"]
STAMP = re.compile(r"^(\d{2}):(\d{2}):(\d{2})(?:\.\d)?\t")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def frames(path):
    """Every video frame's checksum, decoded by Debian's ffmpeg, in order."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"],
                         capture_output=True, text=True, timeout=300, check=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    return float(out.strip())


def make_recording(path, seconds):
    """A recording as the program makes them: H.264 without B-frames, 2 frames
    a second, Matroska; a moving picture so that every frame differs."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=2:d={seconds}",
                    "-c:v", "libx264", "-bf", "0", "-g", "120", "-pix_fmt", "yuv420p", "-f", "matroska", path],
                   check=True, timeout=300)


def set_mtime(path, when):
    os.utime(path, (when.timestamp(), when.timestamp()))


def line_times(text, day):
    """The time of each journal line that starts with one."""
    out = []
    for line in text.splitlines():
        m = STAMP.match(line)
        if m:
            out.append(datetime.datetime.combine(day, datetime.time(*(int(g) for g in m.groups()))))
    return out


class Erase(ProgramTest):
    def setUp(self):
        super().setUp()
        self.holder = None

    def tearDown(self):
        if self.holder is not None:
            self.holder.kill()
            self.holder.wait(timeout=30)
            self.holder.stdout.close()
        super().tearDown()

    def recording_name(self, when):
        return f"{self.app.user} {when.strftime('%Y-%m-%d %H-%M-%S')}.mkv"

    def plant(self, began, seconds, written):
        """A recording of the user made earlier, as the folder would hold it."""
        os.makedirs(self.app.recordings, exist_ok=True)
        path = os.path.join(self.app.recordings, self.recording_name(began))
        make_recording(path, seconds)
        set_mtime(path, written)
        return path

    def start(self):
        self.write_state("config.json", '{"avisar_ao_abrir": false, "quadros_por_segundo": 2, '
                                        '"minutos_por_arquivo": 1}')
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)

    def erase(self, item, shot=None):
        """The tray's "Apagar…", the item by the keyboard (Right into the
        submenu, Down to the item), and "Apagar" in the question; returns the
        range that the log line gives."""
        before = len(self.app.log_messages())
        self.click_submenu_item(item, shot)
        question = wait_for(lambda: Desktop.window_text(CAPTION), timeout=60, what="the question")
        self.assertIn("Isso não pode ser desfeito.", question)
        if shot:
            Desktop.screenshot(shot + "-pergunta")
        Desktop.click_button("Apagar")
        prefix = f"apagado a pedido da pessoa ({item.lower()}): de "
        wait_for(lambda: any(m.startswith(prefix) for m in self.app.log_messages()[before:]), timeout=120,
                 what="the erase's log line")
        line = next(m for m in self.app.log_messages()[before:] if m.startswith(prefix))
        frm, to = line[len(prefix):].split(" a ")
        parse = lambda s: datetime.datetime.strptime(s, "%Y-%m-%d %H:%M:%S")  # noqa: E731
        return parse(frm), parse(to)

    def click_submenu_item(self, item, shot=None):
        """Opens "Apagar…" from the tray and clicks the item of its submenu,
        measured on the screen as the menu's own items are."""
        Desktop.click_menu_item(ERASE, "recording")

        def menus():
            r = wine(PROBE, "menus", timeout=20)
            boxes = [tuple(int(p) for p in line.split("\t")[1:5])
                     for line in r.stdout.decode().splitlines() if line.startswith("menu\t")]
            # The menu and its submenu, which has fewer items and so is lower.
            return sorted(boxes, key=lambda b: b[3] - b[1]) if len(boxes) == 2 else None

        box, main = wait_for(menus, timeout=30, what="the submenu")
        # The pointer off both menus, so that no item is lit while they are read.
        xdotool("mousemove", max(min(box[0], main[0]) - 80, 0), max(min(box[1], main[1]) - 80, 0))
        time.sleep(0.5)
        rows = wait_for(lambda: [r for r in menu_rows(grab(box)) if r[0] == "text"] or None, timeout=30,
                        what="the submenu's items")
        self.assertEqual(len(rows), len(SUBMENU), rows)
        _, first, last = rows[SUBMENU.index(item)]
        xdotool("mousemove", box[0] + 30, box[1] + (first + last) // 2)
        time.sleep(0.5)
        if shot:
            Desktop.screenshot(shot)
        xdotool("click", 1)

    def recordings(self):
        return sorted(n for n in os.listdir(self.app.recordings) if n.endswith(".mkv"))

    def named_at(self, name):
        return datetime.datetime.strptime(name[len(self.app.user) + 1:-4], "%Y-%m-%d %H-%M-%S")

    def test_the_last_15_minutes_then_all_of_today(self):
        now = datetime.datetime.now()
        if now.hour == 0 and now.minute < 40:
            self.skipTest("what stays must be of today: the earlier lines would fall on yesterday")
        today = now.date()
        # Before the range: a recording that ended before it, one that runs
        # into it, and journal lines of both.
        old_at, span_at = now - datetime.timedelta(minutes=30), now - datetime.timedelta(minutes=20)
        old = self.plant(old_at, 60, old_at + datetime.timedelta(seconds=61))
        spans = self.plant(span_at, 8 * 60, span_at + datetime.timedelta(minutes=8))
        old_digest, span_frames = digest(old), frames(spans)
        planted_activity = (f"{old_at:%H:%M:%S}\tnotepad\tantigo - Bloco de notas\n"
                            f"{span_at:%H:%M:%S}\tmsedge\tantes - Banco\n")
        planted_clicks = f"{span_at:%H:%M:%S}.0\tclique\t0.500\t0.500\n"
        with open(os.path.join(self.app.recordings, f"{self.app.user} {today} atividade.txt"), "w") as f:
            f.write(planted_activity)
        with open(os.path.join(self.app.recordings, f"{self.app.user} {today} cliques e teclado.txt"), "w") as f:
            f.write(planted_clicks)

        self.start()
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60,
                                            what="notepad")
        Desktop.click((left + right) // 2, (top + bottom) // 2)
        xdotool("type", "--delay", "120", "um segredo")
        # Past a file's minute, so that the session has more than one.
        wait_for(lambda: len([n for n in self.recordings() if self.named_at(n) > now]) >= 2, timeout=180, step=2,
                 what="two recordings of the session")
        self.assertIn("clique", self.app.journal("cliques e teclado.txt"))

        frm, to = self.erase("Os últimos 15 minutos", shot="apagar-submenu")
        self.assertLessEqual(abs((frm - (to - datetime.timedelta(minutes=15))).total_seconds()), 30)
        time.sleep(2)
        # What came before stays whole: the old file byte for byte, the one
        # that ran into the range frame for frame up to where it begins.
        self.assertEqual(digest(old), old_digest)
        kept = frames(spans)
        self.assertGreater(len(kept), 0)
        self.assertEqual(kept, span_frames[:len(kept)])
        self.assertLessEqual(span_at + datetime.timedelta(seconds=duration(spans)), frm)
        self.assertGreater(len(kept), 2 * (frm - span_at).total_seconds() - 8)
        self.assertFalse([n for n in os.listdir(self.app.recordings) if n.endswith(".corte")])
        # No recording from the range: the session's went, and the one after
        # began once the erase was done.
        for name in self.recordings():
            began = self.named_at(name)
            self.assertTrue(began < frm or began >= to - datetime.timedelta(seconds=1), (name, frm, to))
        activity = self.app.journal()
        self.assertTrue(activity.startswith(planted_activity + f"{frm:%H:%M:%S}\t(apagado pela pessoa)\n"),
                        activity)
        for t in line_times(activity, today)[3:]:
            self.assertGreaterEqual(t, to - datetime.timedelta(seconds=1), activity)
        clicks = self.app.journal("cliques e teclado.txt")
        self.assertTrue(clicks.startswith(planted_clicks), clicks)
        for t in line_times(clicks, today)[1:]:
            self.assertGreaterEqual(t, to - datetime.timedelta(seconds=1), clicks)

        self.app.wait_log('gravando (microfone: "")')
        _, to = self.erase("Tudo de hoje")
        time.sleep(2)
        for name in self.recordings():
            self.assertGreaterEqual(self.named_at(name), to - datetime.timedelta(seconds=1), name)
        for kind in ("atividade.txt", "cliques e teclado.txt"):
            for t in line_times(self.app.journal(kind), today):
                self.assertGreaterEqual(t, to - datetime.timedelta(seconds=1), kind)

    def test_a_recording_held_open_by_another_program_stays_whole(self):
        now = datetime.datetime.now()
        span_at = now - datetime.timedelta(minutes=20)
        spans = self.plant(span_at, 8 * 60, now - datetime.timedelta(minutes=1))
        span_digest = digest(spans)
        self.start()
        self.holder = subprocess.Popen(["wine", PROBE, "hold", windows_path(spans), "600"], stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
        self.assertEqual(self.holder.stdout.readline().strip(), b"held")

        before = len(self.app.log_messages())
        self.click_submenu_item("Os últimos 15 minutos")
        wait_for(lambda: "Isso não pode ser desfeito." in (Desktop.window_text(CAPTION) or ""), timeout=60,
                 what="the question")
        Desktop.click_button("Apagar")
        message = wait_for(lambda: "Não foi possível apagar tudo" in (Desktop.window_text(CAPTION) or "") and
                           Desktop.window_text(CAPTION), timeout=120, what="the failure's message")
        self.assertIn("Nenhum arquivo ficou pela metade", message)
        self.assertIn(os.path.basename(spans), message)
        Desktop.screenshot("apagar-falhou")
        self.assertTrue(any(m.startswith("apagar os últimos 15 minutos falhou: ")
                            for m in self.app.log_messages()[before:]), self.app.log_messages()[before:])
        Desktop.click_button("OK")
        self.holder.kill()
        self.holder.wait(timeout=30)
        self.holder.stdout.close()
        self.holder = None
        self.assertEqual(digest(spans), span_digest)
        self.assertFalse([n for n in os.listdir(self.app.recordings) if n.endswith(".corte")])
        # Recording goes on once the erase has ended.
        self.app.wait_log('gravando (microfone: "")')


    def test_an_erase_cut_short_is_finished_at_the_next_start(self):
        # What a crash in the middle of "A última hora" leaves: its intent,
        # a recording of the range not yet removed, one running into it not
        # yet cut, and the journal not yet rewritten.
        now = datetime.datetime.now().replace(microsecond=0)
        began = now - datetime.timedelta(hours=1)
        before = self.plant(began - datetime.timedelta(minutes=2), 240, began + datetime.timedelta(minutes=2))
        inside = self.plant(now - datetime.timedelta(minutes=20), 20, now - datetime.timedelta(minutes=19))
        kept = self.plant(began - datetime.timedelta(minutes=30), 20, now)  # touched since, ended long before
        kept_digest = digest(kept)
        if now.date() == began.date():
            journal = os.path.join(self.app.recordings, f"{self.app.user} {now.date().isoformat()} atividade.txt")
            with open(journal, "w", encoding="utf-8") as f:
                f.write(f"{(now - datetime.timedelta(minutes=10)).strftime('%H:%M:%S')}\tmsedge\tBanco\n")
        ns = lambda t: str(int(t.timestamp()) * 1000000000)
        self.write_state("apagando.json", "{\n" + f'  "escolha": "1h",\n  "de": "{ns(began)}",\n'
                         f'  "ate": "{ns(now)}",\n  "usuario": "{self.app.user}",\n'
                         f'  "pastas": [\n    "{windows_path(self.app.recordings).replace(chr(92), chr(92) * 2)}"\n  ]\n'
                         "}\n")
        self.start()
        self.app.wait_log("terminado o que a pessoa pediu para apagar")
        self.assertFalse(os.path.exists(self.app.file("apagando.json")))
        self.assertFalse(os.path.exists(inside))
        self.assertLess(duration(before), 2 * 60 + 2)
        self.assertEqual(digest(kept), kept_digest)
        self.assertNotIn("Banco", self.app.journal())
        log = self.app.log_messages()
        # Finished before anything was recorded.
        self.assertLess(log.index("terminado o que a pessoa pediu para apagar"),
                        log.index('gravando (microfone: "")'))


if __name__ == "__main__":
    unittest.main(verbosity=2)
