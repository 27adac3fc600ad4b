"""The days together with the real program under Wine: a short recording
with the real encoder while notepad shows a file with a distinctive name,
"Procurar…" from the tray with part of that name typed into the search
window, the results page opened by a stand-in default browser and its hit
checked against the recording that holds it; then, once the program has
closed, "--exportar" for the day, whose rows sum to the day's recorded time."""

import csv
import datetime
import html.parser
import io
import os
import subprocess
import time
import unittest
import urllib.parse

from harness import Desktop, PagesTest, clock_seconds, page_screenshot, read, wait_for, windows_path, xdotool

SEARCH_WINDOW = "Procurar — Gravador Tavu"
FILE_NAME = "Proposta Açaí 4711.txt"


class Page(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__()
        self.tags = []
        self.text = []
        self.hits = []  # (attributes, text, links, marks) of each result row
        self._hit = None
        self._mark = None
        self.feed(text)
        self.plain = " ".join(" ".join(self.text).split())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == "tr" and attrs.get("class") == "resultado":
            self._hit = [attrs, "", [], []]
            self.hits.append(self._hit)
        if tag in ("td", "small") and self._hit is not None:
            self._hit[1] += " "
        if tag == "a" and self._hit is not None:
            self._hit[2].append(urllib.parse.unquote(attrs["href"]))
        if tag == "mark":
            self._mark = ""

    def handle_endtag(self, tag):
        if tag == "tr":
            self._hit = None
        if tag == "mark" and self._hit is not None:
            self._hit[3].append(self._mark)
            self._mark = None

    def handle_data(self, data):
        self.text.append(data)
        if self._hit is not None:
            self._hit[1] += data
        if self._mark is not None:
            self._mark += data



def span(seconds):
    """The pages' own form of a duration."""
    if seconds < 60:
        return f"{seconds} s"
    minutes = seconds // 60
    return f"{minutes} min" if minutes < 60 else f"{minutes // 60} h {minutes % 60:02} min"


def duration(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                       capture_output=True, text=True, timeout=60)
    return float(r.stdout.strip())


class DaysTogether(PagesTest):

    def test_search_from_the_tray_and_the_export_of_the_day(self):
        today = datetime.date.today().isoformat()
        self.write_state("config.json", '{"avisar_ao_abrir": false, "quadros_por_segundo": 2}')
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)

        time.sleep(8)  # into the recording, so that the stretch begins well after its start
        document = os.path.join(self.root, FILE_NAME)
        with open(document, "w", encoding="utf-8") as f:
            f.write("proposta para o cliente\n")
        self.notepad = subprocess.Popen(["wine", "notepad", windows_path(document)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        title = wait_for(lambda: next((line.split("\t")[2] for line in self.app.journal().splitlines()
                                       if line.count("\t") == 2 and FILE_NAME in line), None),
                         timeout=60, what="notepad's title in the activity journal")
        time.sleep(6)

        Desktop.click_menu_item("Procurar…", "recording")
        wait_for(lambda: Desktop.window_rect(SEARCH_WINDOW), timeout=30, what="the search window")
        time.sleep(1)
        xdotool("type", "--delay", "80", "ACAI 47")
        Desktop.screenshot("procurar-janela")
        xdotool("key", "Return")
        page_path = os.path.join(self.app.recordings, f"{self.app.user} procura.html")
        opened = wait_for(lambda: read(self.opened), timeout=120, what="the results in the browser")
        self.assertEqual(opened.splitlines(), [windows_path(page_path)])
        self.app.wait_log(f"abriu a procura no navegador: {windows_path(page_path)}")
        self.assertTrue(wait_for(lambda: Desktop.window_rect(SEARCH_WINDOW) is None, timeout=10,
                                 what="the search window closed"))

        page = Page(read(page_path))
        self.assertNotIn("script", [t for t, _ in page.tags])
        self.assertIn("Procura por “ACAI 47”", page.plain)
        notepad_hits = [h for h in page.hits if "notepad" in h[1]]
        self.assertTrue(notepad_hits, page.plain)
        attrs, text, links, marks = notepad_hits[0]
        self.assertEqual(attrs["data-dia"], today)
        self.assertEqual(marks, ["Açaí 47"])
        self.assertIn(title, " ".join(text.split()))
        # The day's report and the recording that holds the stretch.
        self.assertEqual(links[0], f"{self.app.user} {today} relatório.html")
        self.assertTrue(os.path.isfile(os.path.join(self.app.recordings, links[0])))
        recording = links[1]
        self.assertRegex(recording, rf"^{self.app.user} {today} \d\d-\d\d-\d\d\.mkv$")
        self.assertTrue(os.path.isfile(os.path.join(self.app.recordings, recording)))
        start = clock_seconds(text.split("–")[0].split()[-1])
        recording_start = clock_seconds(recording[-12:-4].replace("-", ":"))
        offset = max(start - recording_start, 0)
        self.assertIn(f"aos {offset // 60:02}:{offset % 60:02} do arquivo", text)
        self.assertEqual(links[2], f"gravador-tavu:{recording}?t={offset}")  # the moment
        self.assertGreaterEqual(offset, 5)
        page_screenshot(page_path, "procura-wine.png", os.path.join(self.root, "perfil do chromium"))

        # The export, once the day's journal has its closing line.
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=90), 0)
        # Finished, the recording gives its length: the place is within it.
        self.assertLess(offset, duration(os.path.join(self.app.recordings, recording)) + 5)
        self.assertEqual(self.app.run("--exportar", today, today, timeout=120), 0)
        csv_path = os.path.join(self.app.recordings, f"{self.app.user} {today} a {today} atividade.csv")
        self.app.wait_log(f"exportação escrita: {windows_path(csv_path)}")
        with open(csv_path, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline=""), delimiter=";"))
        self.assertEqual(rows[0], ["data", "início", "fim", "segundos", "estado", "programa", "título"])
        day_text = datetime.date.today().strftime("%d/%m/%Y")
        for row in rows[1:]:
            self.assertEqual(len(row), 7, row)
            self.assertEqual(row[0], day_text)
            self.assertEqual(int(row[3]), clock_seconds(row[2]) - clock_seconds(row[1]), row)
        self.assertIn(["notepad", title], [r[5:7] for r in rows[1:]])
        recorded = sum(int(r[3]) for r in rows[1:] if r[4] == "gravando")
        # The day's report made at close shows the same recorded time.
        report = " ".join(read(os.path.join(self.app.recordings, f"{self.app.user} {today} relatório.html"))
                          .split())
        self.assertIn(f"Tempo gravado com janela registrada: {span(recorded)}.", report)
        # And the recordings last about as long.
        names = [n for n in os.listdir(self.app.recordings) if n.startswith(f"{self.app.user} {today} ")
                 and n.endswith(".mkv")]
        videos = sum(duration(os.path.join(self.app.recordings, n)) for n in names)
        self.assertLess(abs(recorded - videos), 10 * len(names) + 5, (recorded, videos, names))
        # The index of the reports was made with the report.
        self.assertTrue(os.path.isfile(os.path.join(self.app.recordings, f"{self.app.user} relatórios.html")))


if __name__ == "__main__":
    unittest.main()
