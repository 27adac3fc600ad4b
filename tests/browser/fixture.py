"""A recordings folder for one made-up morning, written as the program's
journal writers write: the activity journal with its heartbeats, clicks and
typing, the minutes summary, and short real recordings made with Debian's
ffmpeg. Some window titles are hostile on purpose."""

import datetime
import os
import random
import re
import subprocess
import time
import urllib.parse

USER = "José Tavu"
DAY = "2026-03-03"

HOSTILE = [
    "<script>alert('título')</script>",
    "\"><img src=x onerror=alert(1)>",
    "]]><svg onload=alert(2)>",
    "relatório\u202eslx.exe",
    "Longo " + "x" * 10000,
]

# (start "HH:MM:SS", program, title) while recording; reasons in parentheses.
PLAN = [
    ("08:55:00", None, "(app aberto, versão 1.5.0)"),
    ("08:55:02", "explorer", "Gravador Tavu"),
    ("08:56:30", "notepad", "notas da reunião.txt - Notepad"),
    ("09:20:00", "chrome", "Caixa de entrada (3) - Gmail - Google Chrome"),
    ("09:41:10", "EXCEL", "orçamento 2026.xlsx - Excel"),
    ("10:12:40", "chrome", HOSTILE[0]),
    ("10:14:00", "chrome", HOSTILE[1]),
    ("10:15:30", "notepad", HOSTILE[2]),
    ("10:16:00", "chrome", HOSTILE[3]),
    ("10:17:00", "notepad", HOSTILE[4]),
    ("10:18:00", "chrome", "Notícias - Google Chrome"),
    ("10:30:00", None, "(pausado pela pessoa até 03/03 10:45)"),
    ("10:45:01", "EXCEL", "orçamento 2026.xlsx - Excel"),
    ("11:20:00", None, "(sem uso)"),
    ("11:32:00", "notepad", "notas da reunião.txt - Notepad"),
    ("12:05:00", None, "(app fechado)"),
]
PROGRAM_SECONDS = {}  # filled by write(): the time each program was in front


def clock(text):
    h, m, s = (int(p) for p in text.split(":"))
    return h * 3600 + m * 60 + s


def stamp(second, tenths=None):
    text = f"{second // 3600:02}:{second // 60 % 60:02}:{second % 60:02}"
    return text if tenths is None else f"{text}.{tenths}"


def activity_lines():
    PROGRAM_SECONDS.clear()
    lines = []
    beat = clock(PLAN[0][0]) + 300
    for i, (start, program, title) in enumerate(PLAN):
        second = clock(start)
        while beat < second:
            lines.append(f"{stamp(beat)}\t(no ar)")
            beat += 300
        lines.append(f"{stamp(second)}\t{program}\t{title}" if program else f"{stamp(second)}\t{title}")
        if program:
            end = clock(PLAN[i + 1][0])
            PROGRAM_SECONDS[program] = PROGRAM_SECONDS.get(program, 0) + end - second
    return lines


def input_lines(rng):
    lines = []
    for start, end in [("08:56:30", "10:30:00"), ("10:45:01", "11:20:00"), ("11:32:00", "12:05:00")]:
        second = clock(start)
        while second < clock(end):
            # Most clicks near the top menu and the middle of the screen.
            x, y = rng.choice([(0.08, 0.05), (0.5, 0.45), (0.93, 0.96)])
            x = min(max(rng.gauss(x, 0.05), 0), 1)
            y = min(max(rng.gauss(y, 0.05), 0), 1)
            kind = "clique direito" if rng.random() < 0.15 else "clique"
            lines.append(f"{stamp(second, rng.randrange(10))}\t{kind}\t{x:.3f}\t{y:.3f}")
            second += rng.randrange(5, 40)
        second = clock(start) + 60
        while second < clock(end) - 120:
            length = rng.randrange(5, 90)
            lines.append(f"{stamp(second, 0)}\tdigitou\taté {stamp(second + length, 4)}")
            second += length + rng.randrange(60, 600)
    return lines


SUMMARY = ("Resumo de 2026-03-03, em minutos\ngravando\t172\npausado\t15\ndesligado\t0\nsem uso\t12\n"
           "parado por outro motivo\t1\napp fechado ou computador desligado\t535\natualizado às 12:05\n")

RECORDINGS = [("08-55-02", "09:40:00", "testsrc2"), ("09-40-00", "10:30:00", "smptehdbars"),
              ("10-45-01", "11:20:00", "testsrc"), ("11-32-00", "12:05:00", "rgbtestsrc")]


MOMENT = re.compile(r"gravador-tavu:((?:[A-Za-z0-9._~-]|%[0-9A-F]{2})+)\?t=(0|[1-9][0-9]*)")


def moment(href):
    """(recording's file name, second) of a well-formed moment link as the
    pages write it (the name's every other byte as %XX in capitals), or None."""
    m = MOMENT.fullmatch(href or "")
    return (urllib.parse.unquote(m[1], errors="strict"), int(m[2])) if m else None


def recording_start(name):
    """Second of the day in a recording's name."""
    h, m, s = (int(p) for p in name[-12:-4].split("-"))
    return h * 3600 + m * 60 + s


def make_video(path, source):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"{source}=size=1280x720:rate=2", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast",
                    "-pix_fmt", "yuv420p", path], check=True, timeout=60)


def write(folder, bad_lines=True):
    """Writes the day into folder; returns what was written for checks."""
    rng = random.Random(11)
    os.makedirs(folder, exist_ok=True)
    activity = activity_lines()
    if bad_lines:
        activity.insert(5, "25:61:99\tlixo\tx")
        activity.insert(9, "\x00\x01binário\x02")
    with open(os.path.join(folder, f"{USER} {DAY} atividade.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(activity) + "\n")
    clicks = input_lines(rng)
    with open(os.path.join(folder, f"{USER} {DAY} cliques e teclado.txt"), "w", encoding="utf-8",
              newline="\n") as f:
        f.write("\n".join(clicks) + "\n")
    with open(os.path.join(folder, f"{USER} {DAY} resumo.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write(SUMMARY)
    names = []
    for start, end, source in RECORDINGS:
        name = f"{USER} {DAY} {start}.mkv"
        path = os.path.join(folder, name)
        make_video(path, source)
        when = time.mktime(datetime.datetime.strptime(f"{DAY} {end}", "%Y-%m-%d %H:%M:%S").timetuple())
        os.utime(path, (when, when))
        names.append(name)
    # One recording that cannot be read.
    broken = f"{USER} {DAY} 12-00-00.mkv"
    with open(os.path.join(folder, broken), "wb") as f:
        f.write(b"\x1aE\xdf\xa3 isto nao e um video")
    when = time.mktime(datetime.datetime.strptime(f"{DAY} 12:05:00", "%Y-%m-%d %H:%M:%S").timetuple())
    os.utime(os.path.join(folder, broken), (when, when))
    return {
        "names": names + [broken],
        "ends": dict({n: clock(e) for n, (_, e, _) in zip(names, RECORDINGS)}, **{broken: clock("12:05:00")}),
        "left": sum(1 for c in clicks if "\tclique\t" in c),
        "right": sum(1 for c in clicks if "\tclique direito\t" in c),
        "typing": sum(1 for c in clicks if "\tdigitou\t" in c),
        "skipped": 2 if bad_lines else 0,
        "programs": dict(PROGRAM_SECONDS),
    }


# More days around DAY for the pages across days: the Monday before it with
# a summary, a day of the week before with its activity journal alone, and a
# day with a recording only.
MORE_DAYS = {
    "2026-03-02": [("09:00:00", "EXCEL", "orçamento 2026.xlsx - Excel"), ("09:40:00", "chrome", "Contrato Açaí - Docs"),
                   ("10:10:00", None, "(app fechado)")],
    "2026-02-26": [("14:00:00", "WINWORD", "ORÇAMENTO antigo.docx - Word"), ("14:20:00", None, "(sem uso)"),
                   ("14:30:00", None, "(app fechado)")],
}
RECORDING_ONLY = ("2026-03-05", "15-00-00", "15:20:00")


def write_more(folder):
    """Writes MORE_DAYS and the recording-only day into folder."""
    for day, plan in MORE_DAYS.items():
        lines = []
        for i, (start, program, title) in enumerate(plan):
            second = clock(start)
            if i > 0:
                beat = clock(plan[i - 1][0]) + 300
                while beat < second:
                    lines.append(f"{stamp(beat)}\t(no ar)")
                    beat += 300
            lines.append(f"{start}\t{program}\t{title}" if program else f"{start}\t{title}")
        with open(os.path.join(folder, f"{USER} {day} atividade.txt"), "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, f"{USER} 2026-03-02 resumo.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("Resumo de 2026-03-02, em minutos\ngravando\t70\npausado\t0\ndesligado\t0\nsem uso\t0\n"
                "parado por outro motivo\t0\napp fechado ou computador desligado\t0\natualizado às 10:10\n")
    day, start, end = RECORDING_ONLY
    path = os.path.join(folder, f"{USER} {day} {start}.mkv")
    make_video(path, "testsrc")
    when = time.mktime(datetime.datetime.strptime(f"{day} {end}", "%Y-%m-%d %H:%M:%S").timetuple())
    os.utime(path, (when, when))
