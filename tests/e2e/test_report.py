"""The daily report with the real program under Wine: a short recording with
the real encoder while clicking and typing into notepad, the report from the
command line while the program runs, then "Ver o relatório de hoje" from the
tray, opened by a stand-in default browser, and checked against what was
done; and the report made again when the program closes."""

import datetime
import html.parser
import os
import subprocess
import time
import unittest
import urllib.parse

from harness import Desktop, PagesTest, clock_seconds, page_screenshot, read, wait_for, windows_path, xdotool

REPORT_ITEM = "Ver o relatório de hoje"


class Page(html.parser.HTMLParser):
    """The report's elements and texts as the checks need them."""

    def __init__(self, text):
        super().__init__()
        self.tags = []
        self.text = []
        self.rows = {}  # program: the text of its row in the table
        self.titles = []  # SVG <title> texts
        self._row = None
        self._in_title = False
        self.feed(text)
        self.plain = " ".join(" ".join(self.text).split())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == "tr" and "data-programa" in attrs:
            self._row = attrs["data-programa"]
            self.rows[self._row] = ""
        self._in_title = tag == "title"
        if self._in_title:
            self.titles.append("")

    def handle_endtag(self, tag):
        if tag == "tr":
            self._row = None
        if tag == "title":
            self._in_title = False

    def handle_data(self, data):
        self.text.append(data)
        if self._row is not None:
            self.rows[self._row] += data
        if self._in_title:
            self.titles[-1] += data



class DailyReport(PagesTest):

    def press(self, x, y, button):
        """A press held long enough for the 30 ms samples to see it."""
        xdotool("mousemove", x, y)
        time.sleep(0.3)
        xdotool("mousedown", button)
        time.sleep(0.2)
        xdotool("mouseup", button)
        time.sleep(0.5)

    def report_path(self, day):
        return os.path.join(self.app.recordings, f"{self.app.user} {day} relatório.html")

    def test_report_of_a_recorded_session(self):
        today = datetime.date.today().isoformat()
        self.write_state("config.json", '{"avisar_ao_abrir": false, "quadros_por_segundo": 2}')
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        started = time.monotonic()

        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60,
                                            what="notepad")
        time.sleep(1)
        inside = ((left + right) // 2, (top + bottom) // 2)
        for x, y, button in [(*inside, 1), (inside[0] + 40, inside[1], 1), (inside[0] - 40, inside[1] + 20, 1),
                             (inside[0] + 10, inside[1] + 10, 3)]:
            self.press(x, y, button)
        self.press(*inside, 1)  # away from the right click's menu, and the focus into notepad
        time.sleep(4)
        typing_from = datetime.datetime.now()
        xdotool("type", "--delay", "120", "um dia gravado")
        typing_to = datetime.datetime.now()

        # From the command line while the program runs: no lock, no state.
        state_before = read(self.app.file("estado.json"))
        status = self.app.run("--relatorio", timeout=120)
        self.assertEqual(status, 0, self.app.log_messages()[-5:])
        self.app.wait_log(f"relatório escrito: {windows_path(self.report_path(today))}")
        self.assertTrue(self.app.running())
        self.assertEqual(read(self.app.file("estado.json")), state_before)
        self.assertIn("Relatório do dia", read(self.report_path(today)))
        self.assertEqual(self.app.run("--relatorio", "2026-02-30", timeout=60), 1)
        self.app.wait_log("--relatorio: dia inexistente: \"2026-02-30\"; use --relatorio [AAAA-MM-DD] [pasta]")

        # A counted minute, then the tray item.
        wait_for(lambda: "\ngravando\t" in (self.app.journal("resumo.txt") or "") and
                 "\ngravando\t0\n" not in self.app.journal("resumo.txt"), timeout=max(5, 100 - (time.monotonic() - started)),
                 step=1, what="a counted minute of recording")
        Desktop.click_menu_item(REPORT_ITEM, "recording")
        self.app.wait_log("fazendo o relatório de hoje")
        opened = wait_for(lambda: read(self.opened), timeout=120, what="the page in the browser")
        self.assertEqual(opened.splitlines(), [windows_path(self.report_path(today))])
        self.app.wait_log(f"abriu o relatório no navegador: {windows_path(self.report_path(today))}")
        page = Page(read(self.report_path(today)))
        self.check_page(page, today, typing_from, typing_to)
        Desktop.screenshot("report-tray-opened")

        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=90), 0)
        # Made again at close, with the closing line read.
        messages = self.app.log_messages()
        closing = max(i for i, m in enumerate(messages) if m == "encerrado pelo sistema")
        self.assertIn(f"relatório escrito: {windows_path(self.report_path(today))}", messages[closing:])
        final = Page(read(self.report_path(today)))
        self.assertIn("notepad", final.rows)
        page_screenshot(self.report_path(today), "relatorio-wine.png", os.path.join(self.root, "perfil do chromium"), 2200)

    def test_a_playlist_named_as_a_recording_gets_its_placeholder(self):
        """The bundled encoder reads each recording as Matroska from a local
        file only: a playlist named *.mkv that names a private video is not
        followed, so that video's frame never reaches the page; a real
        recording beside it still gets its picture."""
        day = "2026-03-03"
        folder = os.path.join(self.root, "gravações copiadas")
        os.makedirs(folder)
        private = os.path.join(self.root, "privado.ts")
        # The recording is H.264, as the program's own are: the bundled encoder
        # decodes that and no other video.
        for args in (["-f", "lavfi", "-i", "testsrc=size=320x180:rate=5", "-t", "1", "-c:v", "libx264",
                      "-pix_fmt", "yuv420p", os.path.join(folder, f"{self.app.user} {day} 09-10-00.mkv")],
                     ["-f", "lavfi", "-i", "color=c=red:size=320x180:rate=5", "-t", "1", "-c:v", "mpeg2video",
                      "-f", "mpegts", private]):
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=60)
        with open(os.path.join(folder, f"{self.app.user} {day} 09-00-00.mkv"), "w", encoding="utf-8") as f:
            f.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                    f"#EXTINF:1.0,\n{windows_path(private)}\n#EXT-X-ENDLIST\n")
        with open(os.path.join(folder, f"{self.app.user} {day} atividade.txt"), "w", encoding="utf-8") as f:
            f.write("09:00:00\tnotepad\tA\n09:20:00\t(app fechado)\n")
        self.assertEqual(self.app.run("--relatorio", day, windows_path(folder), timeout=120), 0,
                         self.app.log_messages()[-5:])
        page = Page(read(os.path.join(folder, f"{self.app.user} {day} relatório.html")))
        pictures = [a["src"] for t, a in page.tags if t == "img"]
        self.assertEqual(len(pictures), 1, self.app.log_messages()[-5:])
        self.assertTrue(pictures[0].startswith("data:image/jpeg;base64,/9j/"))
        self.assertIn("Não foi possível ler esta gravação", page.plain)

    def check_page(self, page, today, typing_from, typing_to):
        journal = [line.split("\t") for line in self.app.journal("cliques e teclado.txt").splitlines()]
        left = sum(1 for p in journal if p[1] == "clique")
        right = sum(1 for p in journal if p[1] == "clique direito")
        # Ours: four left, one right, and the tray's right click and item click.
        self.assertGreaterEqual(left, 4)
        self.assertGreaterEqual(right, 1)
        self.assertIn(f"{left} cliques" if left != 1 else "1 clique", page.plain)
        self.assertIn(f"{right} clique direito" if right == 1 else f"{right} cliques direitos", page.plain)

        # notepad in the table, with its title, for about the time it was in front.
        self.assertIn("notepad", page.rows, page.rows)
        self.assertIn("Untitled - Notepad", page.rows["notepad"])
        activity = [line.split("\t") for line in self.app.journal().splitlines()]
        self.assertIn(["notepad", "Untitled - Notepad"], [line[1:] for line in activity])
        self.assertRegex(page.rows["notepad"], r"\d+ (s|min)")

        # The typing band covers the typing.
        spans = [t for t in page.titles if t.startswith("digitando, ")]
        self.assertTrue(spans, page.titles[:20])
        start = clock_seconds(typing_from.strftime("%H:%M:%S"))
        end = clock_seconds(typing_to.strftime("%H:%M:%S"))
        covered = [(clock_seconds(a), clock_seconds(b)) for a, b in
                   (t[len("digitando, "):].split("–") for t in spans)]
        self.assertTrue(any(a <= start + 2 and b >= end - 2 for a, b in covered), (covered, start, end))

        # The state band shows recording; the minutes come from the summary.
        self.assertTrue(any(t.startswith("gravando, ") for t in page.titles))
        self.assertRegex(page.plain, r"gravando: [1-9]\d* min")

        # Each recording of the day is linked beside the page, with its first
        # frame made by the bundled encoder.
        names = sorted(n for n in os.listdir(self.app.recordings) if n.startswith(f"{self.app.user} {today} ")
                       and n.endswith(".mkv"))
        self.assertTrue(names)
        hrefs = [a["href"] for t, a in page.tags if t == "a" and "href" in a]
        files = sorted(urllib.parse.unquote(h) for h in hrefs if not h.startswith("gravador-tavu:"))
        self.assertEqual(files, sorted(names * 2))
        # Its picture and the stretches of windows in it play it from a moment.
        moments = [urllib.parse.unquote(h) for h in hrefs if h.startswith("gravador-tavu:")]
        for name in names:
            self.assertIn(f"gravador-tavu:{name}?t=0", moments)
        for m in moments:
            self.assertRegex(m, r"^gravador-tavu:(.+\.mkv)\?t=\d+$")
            self.assertIn(m[len("gravador-tavu:"):m.index("?t=")], names)
        pictures = [a["src"] for t, a in page.tags if t == "img"]
        self.assertEqual(len(pictures), len(names))
        self.assertTrue(all(p.startswith("data:image/jpeg;base64,/9j/") for p in pictures))
        self.assertNotIn("script", [t for t, _ in page.tags])
        self.assertIn("Nenhuma linha dos diários foi ignorada.", page.plain)


if __name__ == "__main__":
    unittest.main()
