"""Forced kills while recording, with the real encoder under Wine, and what
each kill left behind: one copy of the program, round after round on the same
folders, started, left to record a random few seconds (or paused, resumed or
its microphone switched from the tray just before), then killed with
taskkill /F. After each kill it counts encoders left running, recordings
ffprobe cannot read (only the one being written at the kill may be cut short,
and it must still play up to its last flushed frame), state and settings
files that are not exactly a version the program writes, and journal lines
that are not whole.

Used by tests/e2e/test_forced_kills.py (a few rounds, every count must be 0)
and tests/bench/bench_forced_kills.py (as many rounds as asked, with the
seconds of video each kill cost).
"""

import glob
import json
import os
import re
import subprocess
import time

from harness import Desktop, read, wait_for, wine, wine_processes, windows_path

ON = '{\n  "ligado": true\n}'
PAUSED = re.compile(r'\{\n  "ligado": true,\n  "pausado_ate": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?'
                    r'(Z|[+-]\d\d:\d\d)"\n\}')
JOURNAL_LINES = {
    "atividade.txt": re.compile(r"\d\d:\d\d:\d\d\t[^\n]+"),
    "cliques e teclado.txt": re.compile(r"\d\d:\d\d:\d\d\.\d\t[^\n]+"),
}
SUMMARY = re.compile(r"Resumo de \d{4}-\d\d-\d\d, em minutos\n(gravando|pausado|desligado|sem uso|parado por outro "
                     r"motivo)\t\d+\n(.*\t\d+\n){4}app fechado ou computador desligado\t\d+\natualizado às \d\d:\d\d\n")

# The counts that must stay 0.
MUST_BE_ZERO = ["encoders left running", "unreadable recordings", "cut short and not playable",
                "state or settings files not a version", "journal lines not whole"]


def encoders():
    return wine_processes("gravador-tavu-ffmpeg.exe")


def settings_text(folder, microphone):
    """config.json exactly as the program writes it for these settings."""
    return ('{\n  "pasta": ' + json.dumps(folder, ensure_ascii=False) + ',\n  "limite_gb": 20,\n'
            '  "quadros_por_segundo": 2,\n  "minutos_por_arquivo": 15,\n'
            f'  "microfone": {"true" if microphone else "false"},\n  "avisar_ao_abrir": false,\n'
            '  "parar_sem_uso_minutos": 0,\n  "programas_privados": [],\n  "titulos_privados": [],\n'
            '  "esconder_janelas_anonimas": true,\n  "microfone_dispositivo": "",\n'
            '  "ler_texto_da_tela": true\n}')


def probe(path):
    """(readable, decoded frames, errors while decoding) of a recording."""
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name",
                        "-of", "csv=p=0", path], capture_output=True, timeout=60)
    if r.returncode != 0 or r.stdout.strip() != b"h264":
        return False, 0, r.stderr.decode("utf-8", "replace")
    d = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"],
                       capture_output=True, timeout=120)
    frames = sum(1 for line in d.stdout.splitlines() if line and not line.startswith(b"#"))
    return d.returncode == 0, frames, d.stderr.decode("utf-8", "replace")


class KillRounds:
    """Rounds of start, act, kill and check on one copy of the program (a
    harness Program), with the config.json it is given written here."""

    def __init__(self, app, rng):
        self.app, self.rng = app, rng
        self.counts = dict.fromkeys([
            "rounds", "paused", "microphone switched", "resumed", "encoders left running", "recordings",
            "unreadable recordings", "cut short at the kill", "cut short before a first frame",
            "cut short and not playable", "state or settings files not a version", "journal lines not whole",
            "temporary files left"], 0)
        self.problems = []
        self.checked = set()
        folder = windows_path(app.profile) + "\\Gravador Tavu"
        self.settings = {settings_text(folder, False), settings_text(folder, True)}
        os.makedirs(app.data, exist_ok=True)
        with open(app.file("config.json"), "w", encoding="utf-8") as f:
            f.write(settings_text(folder, False))

    def problem(self, name, text, n=1):
        self.counts[name] += n
        self.problems.append(f"round {self.counts['rounds']}: {text}")

    def paused(self):
        return "pausado_ate" in read(self.app.file("estado.json"), "")

    def recordings(self):
        folder = self.app.recordings
        return {n for n in os.listdir(folder) if n.endswith(".mkv")} if os.path.isdir(folder) else set()

    def start_and_wait(self, timeout=120):
        """Starts the program and waits until it records (True), or, when it
        was left paused, only starts it (False)."""
        app = self.app
        self.counts["rounds"] += 1
        self.known = self.recordings()
        if self.paused():
            app.start()
            return False
        recorded = app.log_messages().count('gravando (microfone: "")')
        app.start()
        try:
            wait_for(lambda: app.log_messages().count('gravando (microfone: "")') > recorded and encoders(),
                     timeout=timeout, what=f"recording in round {self.counts['rounds']}")
        except AssertionError as e:
            tail = "\n".join(app.log().splitlines()[-15:])
            raise AssertionError(f"{e}; the program's log ends with:\n{tail}") from None
        return True

    def act(self, action):
        """A tray action just before the kill: "pause", "microphone" or
        "resume" (the only one a paused program is given)."""
        if action == "resume":
            Desktop.click_menu_item("Ligar agora", "paused")
            self.counts["resumed"] += 1
        elif action == "pause":
            Desktop.click_menu_item("Pausar 15 minutos", "recording")
            self.counts["paused"] += 1
        elif action == "microphone":
            Desktop.click_menu_item("Gravar o microfone", "recording")
            self.counts["microphone switched"] += 1
        # The kill lands somewhere in the writes the click set off.
        time.sleep(self.rng.uniform(0, 1.5))

    def round(self, seconds, record=None):
        """One round: start, record about `seconds` (or act from the tray in
        about half of the rounds), kill, check. Returns what the round did.
        `record`, when given, takes over recording and killing in the rounds
        that only record: record(rounds, seconds) (it may measure the kill)."""
        if not self.start_and_wait():
            action = "resume"
            self.act(action)
            self.kill()
        else:
            action = self.rng.choice(["record", "record", "pause", "microphone"])
            if action == "record" and record is not None:
                record(self, seconds)
            elif action == "record":
                time.sleep(seconds)
                self.kill()
            else:
                time.sleep(self.rng.uniform(1, 3))
                self.act(action)
                self.kill()
        self.check()
        return action

    def kill(self):
        wine("taskkill", "/F", "/IM", "gravador-tavu.exe")
        self.app.wait(timeout=60)

    def check(self):
        self.check_encoders()
        self.check_recordings()
        self.check_state_files()
        self.check_journals()

    def check_encoders(self):
        try:
            wait_for(lambda: not encoders(), timeout=15, what="the encoder to go with the program")
        except AssertionError:
            left = encoders()
            # What it is tells a recording encoder from a device listing, and
            # a process that still runs from one that no longer can.
            described = []
            for pid, _ in left:
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
                    with open(f"/proc/{pid}/stat") as f:
                        state = f.read().rsplit(")", 1)[1].split()[0]
                except OSError:
                    line, state = "?", "gone"
                described.append(f"pid {pid} state {state}: {line[:160]}")
            programs = len(wine_processes("gravador-tavu.exe"))
            self.problem("encoders left running",
                         f"encoder left running ({programs} copies of the program running): " + "; ".join(described),
                         len(left))
            wine("taskkill", "/F", "/IM", "gravador-tavu-ffmpeg.exe")

    def check_recordings(self):
        """Every recording begun since the last check reads and decodes to its
        end; only the one being written at the kill may be cut short (and may
        have no frame yet when the kill came right after it began)."""
        files = glob.glob(os.path.join(self.app.recordings, "*.mkv"))
        at_kill = max(files, key=os.path.getmtime) if files else None
        for path in sorted(set(files) - self.checked):
            self.checked.add(path)
            self.counts["recordings"] += 1
            ok, frames, errors = probe(path)
            name = os.path.basename(path)
            if path == at_kill:
                self.counts["cut short at the kill"] += 1
                # Killed within its first second or so: the encoder had
                # flushed no frame yet, so there is nothing it could play.
                self.counts["cut short before a first frame"] += frames == 0
                if frames > 0 and not ok:
                    self.problem("cut short and not playable", f"{name} at the kill: {frames} frames {errors[-300:]}")
            elif not ok or frames == 0:
                self.problem("unreadable recordings", f"{name}: {frames} frames {errors[-300:]}")

    def check_state_files(self):
        config = read(self.app.file("config.json"))
        if config not in self.settings:
            self.problem("state or settings files not a version", f"config.json {config!r}")
        state = read(self.app.file("estado.json"))
        if state is not None and state != ON and not PAUSED.fullmatch(state):
            self.problem("state or settings files not a version", f"estado.json {state!r}")
        self.counts["temporary files left"] = len(glob.glob(os.path.join(self.app.data, "*.novo")))

    def check_journals(self):
        for path in glob.glob(os.path.join(self.app.recordings, "*.txt")):
            text, name = read(path, ""), os.path.basename(path)
            kind = next((k for k in JOURNAL_LINES if name.endswith(" " + k)), None)
            if kind is None:  # the summary, rewritten whole
                if text and not SUMMARY.fullmatch(text):
                    self.problem("journal lines not whole", f"{name} {text!r}")
                continue
            lines = text.split("\n")
            if lines[-1] != "":
                self.problem("journal lines not whole", f"{name} ends in {lines[-1]!r}")
            for line in lines[:-1]:
                if not JOURNAL_LINES[kind].fullmatch(line):
                    self.problem("journal lines not whole", f"{name}: {line!r}")

    def report(self):
        """The counts and the problems found, as printed lines."""
        out = [f"  {name}: {value}" for name, value in self.counts.items()]
        return "\n".join(out + ["  " + p for p in self.problems])

    def failures(self):
        """The counts that must be 0 and are not (at most one temporary file
        per state file, which the next write reuses, may stay)."""
        bad = {name: self.counts[name] for name in MUST_BE_ZERO if self.counts[name]}
        if self.counts["temporary files left"] > 2:
            bad["temporary files left"] = self.counts["temporary files left"]
        return bad
