"""Benchmark (prints figures, asserts nothing): reading the screen's text.

The fixture set is drawn here with ImageMagick, in the fonts the machine
has: notepad-like pages in two sizes, a dark editor, a spreadsheet-like grid
and a browser-like page, 1280x720 each, every word known. Each is recorded
with the program's own encoder line (Debian's ffmpeg, with the same x264:
the bundled encoder takes no pictures as input), a frame of it decoded by
the bundled encoder under Wine as the reading decodes it, and the frames read by the
reader program with each preparation: the program's (regions split by
background, dark ones inverted, enlarged twice), without inverting,
not enlarged or enlarged three times, and the whole frame as one page.

Figures: of the fixture's words of four letters or more, how many were found
(light and dark fixtures apart); of the words the reader wrote (four letters
or more), how many are words of the fixture; the reader's CPU per frame and
its peak memory, the decoder's CPU per minute of recording, and from those
the CPU per hour of a working desktop (a frame read every 5 s, the most the
reading takes, and every second decoded).

    GT_BUILD=build/windows python3 tests/bench/bench_reading.py
"""

import os
import re
import resource
import subprocess
import sys
import tempfile
import time
import unicodedata

BUILD = os.environ.get("GT_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build", "windows"))
SRC = os.path.join(BUILD, "src")
ENCODER = os.path.join(SRC, "gravador-tavu-ffmpeg.exe")
READER = os.path.join(SRC, "gravador-tavu-leitor.exe")
MODELS = os.path.join(SRC, "modelos")

WORDS = ("cliente padaria central valor total pedido entrega prazo reunião relatório orçamento fornecedor "
         "pagamento saldo conta nota fiscal março aprovado pendente contrato aluguel cadastro endereço telefone "
         "produto estoque quantidade desconto imposto vencimento boleto transferência recibo assinatura "
         "diretoria equipe projeto planilha resultado semana mensal anual").split()

# The program's encoder line after its capture input (recorder/encoder.cpp).
ENCODE = ["-vf", "scale=trunc(min(iw\\,3840)/2)*2:-2", "-fps_mode", "cfr", "-r", "2", "-c:v", "libx264", "-preset",
          "veryfast", "-tune",
          "zerolatency", "-crf", "33", "-refs", "4", "-x264-params", "subme=4:ipratio=1.15:zones=0,0,crf=24",
          "-pix_fmt", "yuv420p", "-threads", "1", "-force_key_frames", "expr:gte(t,n_forced*60)"]


def fold(word):
    return "".join(c for c in unicodedata.normalize("NFD", word.lower()) if unicodedata.category(c) != "Mn")


def words_of(text):
    return [fold(w) for w in re.findall(r"[\wÀ-ÿ]+", text) if len(w) >= 4 and not w.isdigit()]


def lines_of(seed, count, per_line):
    out = []
    for i in range(count):
        out.append(" ".join(WORDS[(seed * 7 + i * per_line + k * 3) % len(WORDS)] for k in range(per_line)))
    return out


def draw(path, background, items):
    """items: (x, y, pointsize, colour, text); rectangles as ('rect', x0, y0, x1, y1, colour)."""
    args = ["convert", "-size", "1280x720", f"xc:{background}"]
    for it in items:
        if it[0] == "rect":
            args += ["-fill", it[5], "-draw", f"rectangle {it[1]},{it[2]} {it[3]},{it[4]}"]
    args += ["-font", "Liberation-Sans"]
    for it in items:
        if it[0] != "rect":
            x, y, size, colour, text = it
            args += ["-pointsize", str(size), "-fill", colour, "-annotate", f"+{x}+{y}", text]
    subprocess.run(args + [path], check=True, timeout=60)


def fixtures(folder):
    """(name, dark, path, the words drawn)."""
    made = []

    def notepad(name, size, seed):
        lines = lines_of(seed, 14 if size < 14 else 9, 6 if size < 14 else 5)
        title = "relatório mensal - Bloco de notas"
        items = [("rect", 0, 0, 1280, 720, "#3a6ea5"), ("rect", 80, 60, 1100, 640, "#f0f0f0"),
                 ("rect", 80, 60, 1100, 84, "#1f4e99"), ("rect", 84, 110, 1096, 636, "#ffffff"),
                 (90, 78, 12, "#ffffff", title)]
        step = size * 2
        for i, line in enumerate(lines):
            items.append((96, 130 + i * step, size, "#000000", line))
        path = os.path.join(folder, name + ".png")
        draw(path, "#3a6ea5", items)
        made.append((name, False, path, " ".join([title] + lines)))

    notepad("bloco-pequeno", 11, 1)
    notepad("bloco-grande", 16, 2)

    lines = lines_of(3, 16, 6)
    items = [("rect", 0, 0, 1280, 720, "#1e1e1e")]
    for i, line in enumerate(lines):
        items.append((40, 40 + i * 26, 13, "#d4d4d4", line))
    path = os.path.join(folder, "escuro.png")
    draw(path, "#1e1e1e", items)
    made.append(("escuro", True, path, " ".join(lines)))

    cells = lines_of(4, 12, 5)
    items = []
    for r in range(13):
        items.append(("rect", 20, 40 + r * 24, 1260, 40 + r * 24, "#c0c0c0"))
    for c in range(6):
        items.append(("rect", 20 + c * 248, 40, 20 + c * 248, 40 + 12 * 24, "#c0c0c0"))
    text = []
    for r, row in enumerate(cells):
        for c, word in enumerate(row.split()):
            items.append((26 + c * 248, 57 + r * 24, 12, "#000000", word))
            text.append(word)
    path = os.path.join(folder, "planilha.png")
    draw(path, "#ffffff", items)
    made.append(("planilha", False, path, " ".join(text)))

    paragraphs = lines_of(5, 10, 9)
    items = [("rect", 0, 0, 1280, 64, "#202124"), (30, 40, 18, "#ffffff", "Portal do fornecedor"),
             (60, 120, 26, "#202124", "Pagamento pendente de março")]
    for i, line in enumerate(paragraphs):
        items.append((60, 170 + i * 30, 15, "#3c4043", line))
    path = os.path.join(folder, "pagina.png")
    draw(path, "#ffffff", items)
    made.append(("pagina", False, path, " ".join(["Portal do fornecedor", "Pagamento pendente de março"] +
                                                 paragraphs)))
    return made


def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def wine(*args, **kw):
    return subprocess.run(["wine", *args], capture_output=True, timeout=600, **kw)


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def record(png, mkv, seconds):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-framerate", "2", "-i", png,
                    "-t", str(seconds), *ENCODE, mkv], check=True, timeout=600)


def decode(mkv, at):
    """The frames from second at on, as the reading decodes them (raw grey)."""
    return wine(ENCODER, "-nostdin", "-hide_banner", "-loglevel", "quiet", "-threads", "1", "-ss", str(at), "-i",
                win(mkv), "-map", "0:v:0", "-an", "-vf", "fps=1,format=gray", "-f", "rawvideo", "-pix_fmt", "gray",
                "-", check=True).stdout


def first_pgm(data):
    return b"P5\n1280 720\n255\n" + data[:1280 * 720]


def read_frames(frames, how):
    """The lines read in each frame, the reader's CPU seconds and peak memory (MiB)."""
    args = [READER, win(MODELS), "por+eng"] + ([how] if how else [])
    before = cpu()
    started = time.monotonic()
    p = subprocess.Popen(["wine", *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = []
    peak = 0
    for f in frames:
        p.stdin.write(f)
        p.stdin.flush()
        lines = []
        while True:
            line = p.stdout.readline().decode("utf-8", "replace")
            if not line or line == "F\n":
                break
            if line.startswith("T\t"):
                lines.append(line[2:].rstrip("\n"))
        out.append(lines)
        try:
            with open(f"/proc/{p.pid}/status") as s:
                for row in s:
                    if row.startswith("VmHWM:"):
                        peak = max(peak, int(row.split()[1]) // 1024)
        except OSError:
            pass
    p.stdin.close()
    p.wait(timeout=120)
    return out, cpu() - before, time.monotonic() - started, peak


def main():
    for needed in (ENCODER, READER, os.path.join(MODELS, "por.traineddata")):
        if not os.path.exists(needed):
            print(f"missing {needed}: build the Windows preset after scripts/setup.sh", file=sys.stderr)
            return 1
    folder = tempfile.mkdtemp(prefix="bench-leitura-")
    made = fixtures(folder)
    frames = []
    encode_cpu = 0.0
    for name, dark, png, text in made:
        mkv = os.path.join(folder, name + ".mkv")
        record(png, mkv, 6)
        frames.append(first_pgm(decode(mkv, 3)))
    # The decoder's cost: a minute of a recording of the fixtures, one frame a second.
    minute = os.path.join(folder, "minuto.mkv")
    record(made[0][2], minute, 60)
    before = cpu()
    decode(minute, 0)
    decode_minute = cpu() - before
    print(f"fixtures: {', '.join(m[0] for m in made)}; recorded with the program's encoder line (CRF 33); "
          f"decoding a minute at one frame a second: {decode_minute:.2f} s of CPU (with Wine's start)")

    for label, how in (("regions, dark inverted, 2x", ""), ("regions, not inverted, 2x", "sem-inverter"),
                       ("regions, dark inverted, 1x", "escala=1"), ("regions, dark inverted, 3x", "escala=3"),
                       ("whole frame as one page, 1x", "inteiro,escala=1")):
        read, reader_cpu, wall, peak = read_frames(frames, how)
        found = {False: [0, 0], True: [0, 0]}
        written = [0, 0]
        for (name, dark, png, text), lines in zip(made, read):
            truth = set(words_of(text))
            got = words_of(" ".join(lines))
            gotset = set(got)
            found[dark][0] += len(truth & gotset)
            found[dark][1] += len(truth)
            written[0] += sum(1 for w in got if w in truth)
            written[1] += len(got)
        light = 100 * found[False][0] / max(found[False][1], 1)
        darkp = 100 * found[True][0] / max(found[True][1], 1)
        precision = 100 * written[0] / max(written[1], 1)
        per_frame = reader_cpu / len(frames)
        # Every second decoded, and at most a frame read every 5 s (a screen
        # that never stops changing), or one every 20 s.
        hour = 720 * per_frame + 60 * decode_minute
        calmer = 180 * per_frame + 60 * decode_minute
        print(f"{label:30s}: found {light:5.1f} % of the words on light fixtures, {darkp:5.1f} % on the dark one; "
              f"{precision:5.1f} % of the words written are real; reader {per_frame:.2f} s of CPU a frame "
              f"({wall:.1f} s for {len(frames)} frames with the models' load), peak {peak} MiB; "
              f"an hour of a screen that changes all the time: {hour:.0f} s of CPU, with a frame read every 20 s: "
              f"{calmer:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
