"""The daily report in a real browser: Debian's chromium renders a report
made by the native command-line tool from fixture journals and recordings,
headless, with a screenshot to look at and the document as built checked.

GT_REPORT_TOOL names the tool; GT_SHOTS the folder for screenshots."""

import html.parser
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

import fixture

TOOL = os.environ.get("GT_REPORT_TOOL", os.path.join(os.path.dirname(__file__), "..", "..", "build", "native", "src",
                                                     "gravador-tavu-relatorio"))
SHOTS = os.environ.get("GT_SHOTS", os.path.join(os.path.dirname(__file__), "..", "..", "build", "native", "shots"))


def chromium(profile, *args):
    """Headless chromium as root, without the network (closed here)."""
    return subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           f"--user-data-dir={profile}", *args], capture_output=True, timeout=120)


def span(seconds):
    """The page's own form of a duration."""
    if seconds < 60:
        return f"{seconds} s"
    minutes = seconds // 60
    return f"{minutes} min" if minutes < 60 else f"{minutes // 60} h {minutes % 60:02} min"


class Document(html.parser.HTMLParser):
    """What the checks need from the document as the browser built it."""

    def __init__(self):
        super().__init__()
        self.tags = []  # (tag, attributes)
        self.text = []
        self.rows = {}  # program: text of its table row
        self._row = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == "tr" and "data-programa" in attrs:
            self._row = attrs["data-programa"]
            self.rows[self._row] = ""

    def handle_endtag(self, tag):
        if tag == "tr":
            self._row = None

    def handle_data(self, data):
        self.text.append(data)
        if self._row is not None:
            self.rows[self._row] += data


class ReportInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="relatório navegador ")
        cls.folder = os.path.join(cls.root, "Gravações do José")
        cls.made = fixture.write(cls.folder)
        r = subprocess.run([TOOL, "--relatorio", fixture.DAY, cls.folder], capture_output=True, timeout=120,
                           cwd=cls.root)
        assert r.returncode == 0, r.stderr.decode("utf-8", "replace")
        cls.page = os.path.join(cls.folder, f"{fixture.USER} {fixture.DAY} relatório.html")
        dom = chromium(os.path.join(cls.root, "perfil-dom"), "--dump-dom", cls.page)
        assert dom.returncode == 0, dom.stderr.decode("utf-8", "replace")
        cls.doc = Document()
        cls.doc.feed(dom.stdout.decode("utf-8"))
        os.makedirs(SHOTS, exist_ok=True)
        cls.shot = os.path.join(SHOTS, "relatorio-fixture.png")
        shot = chromium(os.path.join(cls.root, "perfil-foto"), f"--screenshot={cls.shot}", "--window-size=1280,2400",
                        cls.page)
        assert shot.returncode == 0, shot.stderr.decode("utf-8", "replace")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_nothing_on_the_page_can_run(self):
        tags = [t for t, _ in self.doc.tags]
        for forbidden in ("script", "iframe", "object", "embed", "form", "base", "link"):
            self.assertNotIn(forbidden, tags)
        for tag, attrs in self.doc.tags:
            for name, value in attrs.items():
                self.assertFalse(name.startswith("on"), (tag, name, value))
                if name in ("href", "src"):
                    self.assertFalse((value or "").lower().startswith(("javascript:", "http:", "https:", "//")),
                                     (tag, name))
        policy = [a["content"] for t, a in self.doc.tags
                  if t == "meta" and a.get("http-equiv") == "Content-Security-Policy"]
        self.assertEqual(policy, ["default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; "
                                  "form-action 'none'"])
        # The hostile titles are there as text.
        text = "".join(self.doc.text)
        self.assertIn("<script>alert('título')</script>", text)
        self.assertIn("\"><img src=x onerror=alert(1)>", text)
        self.assertNotIn("\u202e", text)

    def test_programs_and_their_times(self):
        self.assertEqual(set(self.doc.rows), set(self.made["programs"]))
        for program, seconds in self.made["programs"].items():
            self.assertIn(span(seconds), self.doc.rows[program], program)
        order = list(self.doc.rows)
        self.assertEqual(order, sorted(order, key=lambda p: -self.made["programs"][p]))

    def test_minutes_clicks_and_skipped_lines(self):
        text = " ".join(" ".join(self.doc.text).split())
        for item in ("gravando: 172 min", "pausado: 15 min", "desligado: 0 min", "sem uso: 12 min",
                     "parado por outro motivo: 1 min", "app fechado ou computador desligado: 1240 min"):
            self.assertIn(item, text)
        self.assertIn(f"{self.made['left']} cliques", text)
        self.assertIn(f"{self.made['right']} cliques direitos", text)
        self.assertIn("2 linhas ignoradas fora do formato dos diários: atividade 2, cliques e teclado 0, resumo 0.",
                      text)

    def test_recordings_are_linked_beside_the_page_with_their_first_frames(self):
        hrefs = [a["href"] for t, a in self.doc.tags if t == "a" and "href" in a]
        files = [urllib.parse.unquote(h) for h in hrefs if not h.startswith("gravador-tavu:")]
        # Each recording's file twice: its span under the timeline and its
        # picture's caption.
        self.assertEqual(sorted(files), sorted(self.made["names"] * 2))
        for link in files:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, link)), link)
        # Each picture (or the box in its place) plays its recording from the
        # start.
        pictures = [fixture.moment(a["href"]) for (t, a), (inner, _) in zip(self.doc.tags, self.doc.tags[1:])
                    if t == "a" and inner in ("img", "div")]
        self.assertEqual(sorted(pictures), sorted((name, 0) for name in self.made["names"]))
        pictures = [a["src"] for t, a in self.doc.tags if t == "img"]
        self.assertEqual(len(pictures), 4)
        self.assertTrue(all(p.startswith("data:image/jpeg;base64,/9j/") for p in pictures))
        self.assertIn("Não foi possível ler esta gravação", "".join(self.doc.text))
        self.assertTrue(any(t == "image" and a.get("href", "").startswith("data:image/jpeg;base64,")
                            for t, a in self.doc.tags))

    def test_each_stretch_of_a_window_plays_its_recording_from_there(self):
        # A stretch's link is the <a> around its rectangle.
        stretches = [a["href"] for (t, a), (inner, _) in zip(self.doc.tags, self.doc.tags[1:])
                     if t == "a" and inner == "rect" and a.get("href", "").startswith("gravador-tavu:")]
        self.assertTrue(stretches, "no stretch links")
        recorded = {name: (fixture.recording_start(name), end) for name, end in self.made["ends"].items()}
        for href in stretches:
            parsed = fixture.moment(href)
            self.assertIsNotNone(parsed, href)
            name, second = parsed
            self.assertIn(name, recorded, href)
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)))
            start, end = recorded[name]
            self.assertLessEqual(second, end - start, href)
        # EXCEL came at 09:41:10, 1 min 10 s into the recording of 09:40:00:
        # the link is to that second, whatever piece of the drawing holds it.
        self.assertIn(f"gravador-tavu:{urllib.parse.quote(fixture.USER + ' ' + fixture.DAY + ' 09-40-00.mkv', safe='')}"
                      "?t=70", stretches)
        # Its rectangle says so.
        text = " ".join(" ".join(self.doc.text).split())
        self.assertRegex(text, r"EXCEL — orçamento 2026\.xlsx - Excel, 09:41:1\d–10:12:4\d: ver a gravação deste momento")

    def test_the_screenshot_was_taken(self):
        # Looked at by a person; here only that the browser drew a whole page.
        r = subprocess.run(["identify", "-format", "%w %h %k", self.shot], capture_output=True, timeout=60)
        width, height, colours = (int(v) for v in r.stdout.split())
        self.assertEqual((width, height), (1280, 2400))
        self.assertGreater(colours, 1000)


if __name__ == "__main__":
    unittest.main()
