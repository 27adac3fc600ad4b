"""The pages across days in a real browser: the index of the reports, a
week page and a search's results, made by the native command-line tool from
fixture journals and recordings and rendered by Debian's chromium headless,
with screenshots to look at and the documents as built checked.

GT_REPORT_TOOL names the tool; GT_SHOTS the folder for screenshots."""

import html.parser
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

import fixture
from test_report_browser import SHOTS, TOOL, chromium

POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'"


class Document(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__()
        self.tags = []
        self.text = []
        self.rows = []  # (class, attributes, text) of each table row
        self._row = None
        self.marks = []
        self._mark = None
        self.feed(text)
        self.plain = " ".join(" ".join(self.text).split())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == "tr":
            self._row = [attrs.get("class"), attrs, ""]
            self.rows.append(self._row)
        if tag == "mark":
            self._mark = ""
        if tag in ("td", "th", "small", "br") and self._row is not None:
            self._row[2] += " "

    def handle_endtag(self, tag):
        if tag == "tr":
            self._row = None
        if tag == "mark":
            self.marks.append(self._mark)
            self._mark = None

    def handle_data(self, data):
        self.text.append(data)
        if self._row is not None:
            self._row[2] += data
        if self._mark is not None:
            self._mark += data

    def links(self):
        """The files linked, without the moments."""
        return [urllib.parse.unquote(a["href"]) for t, a in self.tags
                if t == "a" and "href" in a and not a["href"].startswith("gravador-tavu:")]

    def moments(self):
        """The hrefs of the moment links."""
        return [a["href"] for t, a in self.tags if t == "a" and a.get("href", "").startswith("gravador-tavu:")]


class DaysInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="dias navegador ")
        cls.folder = os.path.join(cls.root, "Gravações do José")
        fixture.write(cls.folder)
        fixture.write_more(cls.folder)
        env = dict(os.environ, HOME=cls.root)
        for args in (["--relatorio", fixture.DAY, cls.folder], ["--procurar", "orcamento", cls.folder]):
            r = subprocess.run([TOOL, *args], capture_output=True, timeout=120, cwd=cls.root, env=env)
            assert r.returncode == 0, r.stderr.decode("utf-8", "replace")
        cls.pages = {}
        os.makedirs(SHOTS, exist_ok=True)
        for key, name, height in (("index", "relatórios", 900), ("week", "2026-S10 semana", 1500),
                                  ("search", "procura", 700)):
            path = os.path.join(cls.folder, f"{fixture.USER} {name}.html")
            dom = chromium(os.path.join(cls.root, f"perfil-{key}"), "--dump-dom", path)
            assert dom.returncode == 0, dom.stderr.decode("utf-8", "replace")
            cls.pages[key] = Document(dom.stdout.decode("utf-8"))
            shot = os.path.join(SHOTS, f"dias-{key}.png")
            r = chromium(os.path.join(cls.root, f"perfil-foto-{key}"), f"--screenshot={shot}",
                         f"--window-size=1280,{height}", path)
            assert r.returncode == 0, r.stderr.decode("utf-8", "replace")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_nothing_on_any_page_can_run_or_reach_out(self):
        for key, doc in self.pages.items():
            tags = [t for t, _ in doc.tags]
            for forbidden in ("script", "iframe", "object", "embed", "form", "base", "link", "img"):
                self.assertNotIn(forbidden, tags, key)
            for tag, attrs in doc.tags:
                for name, value in attrs.items():
                    self.assertFalse(name.startswith("on"), (key, tag, name))
                    if name in ("href", "src"):
                        self.assertNotRegex(value or "", r"^(?i:javascript:|https?:|//|file:)", (key, tag))
            policy = [a["content"] for t, a in doc.tags if t == "meta" and a.get("http-equiv") ==
                      "Content-Security-Policy"]
            self.assertEqual(policy, [POLICY], key)
            self.assertEqual([a.get("lang") for t, a in doc.tags if t == "html"], ["pt-BR"], key)
            # Every link leads to a file beside the page, or to a moment of a
            # recording beside it.
            for link in doc.links():
                self.assertTrue(os.path.isfile(os.path.join(self.folder, link)), (key, link))
            for href in doc.moments():
                parsed = fixture.moment(href)
                self.assertIsNotNone(parsed, (key, href))
                self.assertTrue(os.path.isfile(os.path.join(self.folder, parsed[0])), (key, href))

    def test_the_index_has_a_row_per_day_grouped_by_week(self):
        doc = self.pages["index"]
        rows = [(c, a.get("data-dia") or a.get("data-semana")) for c, a, _ in doc.rows if c in ("dia", "semana")]
        self.assertEqual(rows, [("semana", "2026-S10"), ("dia", "2026-03-05"), ("dia", "2026-03-03"),
                                ("dia", "2026-03-02"), ("semana", "2026-S09"), ("dia", "2026-02-26")])
        text = {a.get("data-dia"): t for c, a, t in doc.rows if c == "dia"}
        self.assertIn("quinta-feira", text["2026-03-05"])
        self.assertIn("sem diários", text["2026-03-05"])
        self.assertIn("EXCEL 1 h 06 min", " ".join(text["2026-03-03"].split()))
        self.assertIn("WINWORD 20 min", " ".join(text["2026-02-26"].split()))
        reports = sorted(l for l in doc.links() if l.endswith("relatório.html"))
        self.assertEqual(reports, sorted(f"{fixture.USER} {d} relatório.html" for d in
                                         ("2026-03-05", "2026-03-03", "2026-03-02", "2026-02-26")))
        self.assertIn(f"{fixture.USER} 2026-S10 semana.html", doc.links())

    def test_the_week_shows_each_day_and_program_side_by_side(self):
        doc = self.pages["week"]
        days = [a["data-dia"] for c, a, _ in doc.rows if c == "dia"]
        self.assertEqual(days, ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07",
                                "2026-03-08"])
        programs = [a["data-programa"] for c, a, _ in doc.rows if "data-programa" in a]
        self.assertEqual(set(programs), set(fixture.PROGRAM_SECONDS) | {"EXCEL", "chrome"})
        excel = next(t for c, a, t in doc.rows if a.get("data-programa") == "EXCEL")
        # 40 min on Monday, 1 h 06 min on Tuesday: 1 h 46 min in the week.
        self.assertEqual(" ".join(excel.split()), "EXCEL 40 min 1 h 06 min — — — — — 1 h 46 min")
        self.assertIn("gravando 242 min", doc.plain)
        self.assertIn("Semana 10 de 2026", doc.plain)
        # The days with recordings play their first one from its start.
        first = {a["data-dia"]: t for c, a, t in doc.rows if c == "dia"}
        self.assertIn("primeira gravação às 08:55", first["2026-03-03"])
        self.assertIn("primeira gravação às 15:00", first["2026-03-05"])
        self.assertNotIn("primeira gravação", first["2026-03-02"])
        self.assertEqual(sorted(fixture.moment(h) for h in doc.moments()),
                         [(f"{fixture.USER} 2026-03-03 08-55-02.mkv", 0), (f"{fixture.USER} 2026-03-05 15-00-00.mkv", 0)])

    def test_the_results_newest_first_with_the_match_and_the_recording(self):
        doc = self.pages["search"]
        hits = [(a["data-dia"], " ".join(t.split())) for c, a, t in doc.rows if c == "resultado"]
        self.assertEqual([d for d, _ in hits], ["2026-03-03", "2026-03-03", "2026-03-02", "2026-02-26"])
        self.assertEqual(doc.marks, ["orçamento", "orçamento", "orçamento", "ORÇAMENTO"])
        self.assertIn("10:45:01–11:20:00", hits[0][1])
        self.assertIn("gravação das 10:45:01, aos 00:00 do arquivo", hits[0][1])
        self.assertIn("gravação das 09:40:00, aos 01:10 do arquivo", hits[1][1])
        self.assertIn("sem gravação deste horário", hits[2][1])
        self.assertIn("4 resultados, em 3 dias lidos", doc.plain)
        self.assertIn(f"{fixture.USER} 2026-03-03 10-45-01.mkv", doc.links())
        # Each hit with a recording plays it from the hit's moment.
        self.assertEqual([fixture.moment(h) for h in doc.moments()],
                         [(f"{fixture.USER} 2026-03-03 10-45-01.mkv", 0), (f"{fixture.USER} 2026-03-03 09-40-00.mkv", 70)])

    def test_the_screenshots_were_taken(self):
        for key in self.pages:
            shot = os.path.join(SHOTS, f"dias-{key}.png")
            r = subprocess.run(["identify", "-format", "%w %k", shot], capture_output=True, timeout=60)
            width, colours = (int(v) for v in r.stdout.split())
            self.assertEqual(width, 1280)
            self.assertGreater(colours, 50, key)


if __name__ == "__main__":
    unittest.main()
