"""Benchmark (prints figures, asserts nothing): what the program costs under
Wine beside its encoder, on a quiet desktop and while a person clicks and
types, measured side by side in one run.

    GT_BUILD=build/windows python3 tests/bench/bench_recording.py [minutes]

Two desktops, each measured for the given minutes (2 by default) on each
side: a quiet one, then one where a script acts as a person at a human pace
(quick and held clicks, a double click, right clicks, typing bursts into
notepad, window switches). The sides are the program recording, and the
encoder alone with the program's own arguments, started as the program
starts it (gt-encoder-alone.exe). They take turns of a minute (program,
alone, alone, program, ...), each started afresh and measured once past its
start, so that a slow drift of the machine falls on both sides alike.
Under Wine every user32 call is a request to the Wine server, whose CPU no
process's own time shows. The server CPU the program causes is the server's
CPU per second with the program less that with the encoder alone: same
desktop, same encoder started the same way, only the program missing.
Absolute times on a shared machine are noise; the ratios, taken in one run,
are what counts, and each turn's difference is printed to show how far one
figure moves.

Also: the program's peak memory (the highest of its runs; the last one
meets the person and is paused and resumed from the tray) beside a
do-nothing Win32 program with a message loop (bench_idle.exe) running
alongside, the time from a click on "Pausar 15 minutos" to the encoder
having exited (three times), and the wakeups per second of each of the
program's threads (voluntary context switches: every wait that blocks, and
every Wine server request).

Needs the display and Wine prefix of scripts/wine-env.sh (scripts/bench.sh
sets them up). GT_BENCH_SETTINGS, a JSON object, adds members to the
program's config.json (the private-window rules, for one).
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import BUILD, Desktop, Program, wait_for, windows_path, wine, wine_processes, xdotool  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
IDLE = os.path.join(BUILD, "tests", "bench", "bench_idle.exe")
ALONE = os.path.join(BUILD, "tests", "bench", "gt-encoder-alone.exe")
CHUNK = 60  # seconds of one measure; the phases are cut into turns of this length


def pids(name):
    """Processes of this Wine prefix whose program is name."""
    return [pid for pid, _ in wine_processes(name)]


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def threads(pid):
    """{tid: (name, voluntary context switches)} of a process."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            continue
        found[int(tid)] = (name, switches)
    return found


def server():
    return wait_for(lambda: pids("wineserver64") or pids("wineserver"), what="the Wine server")[0]


class Phase:
    """CPU seconds of the named processes and the server over one phase."""

    def __init__(self, name, processes):
        self.name = name
        self.processes = dict(processes, server=server())
        self.start = time.monotonic()
        self.cpu0 = {k: cpu_seconds(p) for k, p in self.processes.items()}
        self.threads0 = threads(self.processes["program"]) if "program" in self.processes else {}

    def end(self):
        self.seconds = time.monotonic() - self.start
        for k, p in self.processes.items():
            if not os.path.exists(f"/proc/{p}"):
                raise RuntimeError(f"{k} (pid {p}) ended during the {self.name} phase: its CPU cannot be measured")
        self.cpu = {k: cpu_seconds(p) - self.cpu0[k] for k, p in self.processes.items()}
        if self.threads0:
            after = threads(self.processes["program"])
            self.wakeups = sorted(((name, (n - self.threads0[tid][1]) / self.seconds, tid)
                                   for tid, (name, n) in after.items() if tid in self.threads0),
                                  key=lambda w: -w[1])
        return self


class Person:
    """Acts at a human pace: quick and held clicks, a double click, right
    clicks, typing bursts into notepad, switches between notepad and the
    registry editor. The same every run. Both editors stay open from the
    first act to close(), so that their start is in no measure."""

    def __init__(self):
        self.notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.regedit = subprocess.Popen(["wine", "regedit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.note = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60, what="notepad")
        self.reg = wait_for(lambda: Desktop.window_rect("Registry Editor"), timeout=60, what="regedit")
        self.i = 0

    def act(self, seconds):
        note, reg = self.note, self.reg
        end = time.monotonic() + seconds
        words = ["ola mundo ", "gravador tavu ", "teste de custo "]
        while time.monotonic() < end:
            text = ((note[0] + note[2]) // 2, (note[1] + note[3]) // 2 + 20)
            xdotool("mousemove", note[0] + 60, note[1] + 10, "click", 1)  # title bar: notepad in front
            time.sleep(0.8)
            xdotool("mousemove", *text, "click", 1)
            time.sleep(0.5)
            xdotool("type", "--delay", "150", words[self.i % len(words)])
            time.sleep(1.5)
            xdotool("mousemove", reg[0] + 60, reg[1] + 10, "mousedown", 1)  # a held click: regedit in front
            time.sleep(0.3)
            xdotool("mouseup", 1)
            time.sleep(0.8)
            for dx, dy in ((40, 60), (120, 90), (200, 140)):
                xdotool("mousemove", reg[0] + dx, reg[1] + dy)
                time.sleep(0.4)
            xdotool("mousemove", note[0] + 60, note[1] + 10, "click", 1)
            time.sleep(0.5)
            xdotool("mousemove", *text, "click", 3)  # the context menu, then away with Escape
            time.sleep(0.7)
            xdotool("key", "Escape")
            time.sleep(0.5)
            xdotool("mousemove", text[0] + 30, text[1], "click", "--repeat", "2", "--delay", "80", 1)
            time.sleep(1.5)
            self.i += 1

    def close(self):
        wine("taskkill", "/F", "/IM", "notepad.exe")
        wine("taskkill", "/F", "/IM", "regedit.exe")
        self.notepad.wait(timeout=30)
        self.regedit.wait(timeout=30)
        time.sleep(2)


def encoder_arguments(pid):
    """The encoder's command line as Wine shows it: program, then arguments."""
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        parts = f.read().split(b"\0")
    while parts and parts[-1] == b"":
        parts.pop()
    return [p.decode("utf-8") for p in parts]


def percent(part, whole):
    return 100 * part / whole if whole > 0 else float("nan")


RECORDING = 'gravando (microfone: "")'
# Seconds after a start before a measure: past the encoder's start, and past
# the Wine server's next save of the registry (every 30 s when it changed),
# which every program's start sets off by writing Wine's own values.
SETTLE = 35


def run_program(app, kind, seconds, act, measure=True):
    """One measure of the program recording: started, settled, measured over
    act(seconds), closed as Windows closes it. Returns (phase, peak MiB); the
    phase is None when not measured (a run whose encoder is restarted)."""
    recorded = app.log_messages().count(RECORDING)
    app.start()
    wait_for(lambda: app.log_messages().count(RECORDING) > recorded and pids("gravador-tavu-ffmpeg.exe"),
             timeout=180, what="the program recording")
    program = wait_for(lambda: pids("gravador-tavu.exe"), what="the program")[0]
    encoder = pids("gravador-tavu-ffmpeg.exe")[0]
    time.sleep(SETTLE)
    phase = Phase(kind, {"program": program, "encoder": encoder}) if measure else None
    act(seconds)
    if phase:
        phase.end()
    peak = peak_rss_mib(program)
    app.close_request()
    app.wait(timeout=60)
    wait_for(lambda: not pids("gravador-tavu-ffmpeg.exe"), timeout=30, what="the encoder to end")
    return phase, peak


def run_alone(arguments, kind, seconds, act):
    """One measure of the encoder alone, started as the program starts it
    (gt-encoder-alone.exe) with the program's arguments."""
    alone = subprocess.Popen(["wine", ALONE, *arguments], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        encoder = wait_for(lambda: pids("gravador-tavu-ffmpeg.exe"), what="the encoder alone")[0]
        time.sleep(SETTLE)
        phase = Phase(kind, {"encoder": encoder})
        act(seconds)
        return phase.end()
    finally:
        try:
            alone.communicate(b"q\n", timeout=30)
        except subprocess.TimeoutExpired:
            alone.kill()
            wine("taskkill", "/F", "/IM", "gravador-tavu-ffmpeg.exe")
        wait_for(lambda: not pids("gravador-tavu-ffmpeg.exe"), timeout=30, what="the encoder alone to end")


def total(phases, key):
    return sum(p.cpu.get(key, 0.0) for p in phases)


def server_rate(phases):
    """The server's CPU per second of the measures (seconds per second)."""
    return total(phases, "server") / sum(p.seconds for p in phases)


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 2
    seconds = minutes * 60
    rounds = max(1, round(seconds / CHUNK))
    chunk = seconds / rounds
    root = tempfile.mkdtemp(prefix="gravador bench ")
    idle = subprocess.Popen(["wine", IDLE], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = Program(root)
    os.makedirs(app.data, exist_ok=True)
    with open(app.file("config.json"), "w") as f:
        # No stop for idleness: a quiet phase longer than the idle limit would
        # otherwise end the recording it measures.
        # GT_BENCH_SETTINGS adds members (a JSON object), such as the
        # private-window rules whose cost is to be measured.
        settings = {"avisar_ao_abrir": False, "parar_sem_uso_minutos": 0,
                    **json.loads(os.environ.get("GT_BENCH_SETTINGS", "{}"))}
        f.write(json.dumps(settings))
    alone_dir = os.path.join(root, "sozinho")
    os.makedirs(alone_dir)
    measures = {(side, kind): [] for side in ("program", "alone") for kind in ("quiet", "active")}
    peaks = []
    try:
        # The program's own arguments, as its encoder was started with them.
        app.start()
        app.wait_log(RECORDING, timeout=180)
        encoder = wait_for(lambda: pids("gravador-tavu-ffmpeg.exe"), what="the encoder")[0]
        arguments = encoder_arguments(encoder)
        arguments[0] = windows_path(os.path.join(BUILD, "src", "gravador-tavu-ffmpeg.exe"))
        arguments[-1] = "Z:" + alone_dir.replace("/", "\\") + "\\%Y-%m-%d %H-%M-%S.mkv"
        app.close_request()
        app.wait(timeout=60)

        person = None
        for kind in ("quiet", "active"):
            if kind == "active":
                person = Person()
            act = time.sleep if kind == "quiet" else person.act
            for i in range(rounds):
                # Program, alone, alone, program, ...: a drift of the machine
                # over the run falls on both sides alike.
                for side in (("program", "alone") if i % 2 == 0 else ("alone", "program")):
                    if side == "program":
                        phase, peak = run_program(app, kind, chunk, act)
                        peaks.append(peak)
                    else:
                        phase = run_alone(arguments, kind, chunk, act)
                    measures[(side, kind)].append(phase)
        clicks = app.journal("cliques e teclado.txt")
        journal = (f"{clicks.count(chr(9) + 'clique' + chr(9))} clicks, "
                   f"{clicks.count(chr(9) + 'clique direito' + chr(9))} right clicks, "
                   f"{clicks.count(chr(9) + 'digitou' + chr(9))} typing periods, "
                   f"{len(app.journal().splitlines())} activity lines")

        # Peak memory over a run that records, meets the person and is paused
        # and resumed from the tray, and the time from a menu click to the
        # encoder having exited.
        stops = []

        def pauses(_seconds):
            person.act(60)
            for _ in range(3):
                recordings = app.log_messages().count(RECORDING)
                clicked = Desktop.click_menu_item("Pausar 15 minutos", "recording")
                wait_for(lambda: not pids("gravador-tavu-ffmpeg.exe"), timeout=60, step=0.02,
                         what="the encoder to exit")
                stops.append(time.monotonic() - clicked)
                time.sleep(2)
                Desktop.click_menu_item("Ligar agora", "paused")
                wait_for(lambda: app.log_messages().count(RECORDING) > recordings, timeout=120,
                         what="recording again")
                time.sleep(3)

        _, peak = run_program(app, "memory", 0, pauses, measure=False)
        peaks.append(peak)
        person.close()
        idle_pid = wait_for(lambda: pids("bench_idle.exe"), what="the do-nothing program")[0]
        idle_peak = peak_rss_mib(idle_pid)
    finally:
        app.kill()
        wine("taskkill", "/F", "/IM", "bench_idle.exe")
        idle.wait(timeout=30)

    print(f"{rounds} measures of {chunk:.0f} s on each side for each desktop, the program's and the encoder "
          "alone's taken in turns")
    print(f"{'':34}{'quiet':>12}{'active':>12}")

    def caused(kind):
        """The server CPU the program caused over its measures: the server's
        rate with the program less its rate with the encoder alone."""
        program = measures[("program", kind)]
        return total(program, "server") - server_rate(measures[("alone", kind)]) * sum(p.seconds for p in program)

    rows = [
        ("encoder CPU (s)", lambda k: total(measures[("program", k)], "encoder")),
        ("program CPU (s)", lambda k: total(measures[("program", k)], "program")),
        ("server CPU with program (s)", lambda k: total(measures[("program", k)], "server")),
        ("encoder alone CPU (s)", lambda k: total(measures[("alone", k)], "encoder")),
        ("server CPU, encoder alone (s)", lambda k: total(measures[("alone", k)], "server")),
        ("server CPU of the program (s)", caused),
    ]
    for name, value in rows:
        print(f"{name:34}{value('quiet'):12.2f}{value('active'):12.2f}")
    for kind in ("quiet", "active"):
        # Each turn's difference of the server's rates, in ms per second: how
        # far one turn's figure moves on this machine.
        diffs = [1000 * (p.cpu["server"] / p.seconds - a.cpu["server"] / a.seconds)
                 for p, a in zip(measures[("program", kind)], measures[("alone", kind)])]
        print(f"server CPU of the program per turn, {kind} (ms per s): " + ", ".join(f"{d:.2f}" for d in diffs))

    for kind, goal in (("quiet", 1), ("active", 3)):
        program = measures[("program", kind)]
        own, encoder = total(program, "program"), total(program, "encoder")
        print(f"{kind} desktop: program {percent(own, encoder):.2f} % of the encoder's CPU; "
              f"with the server CPU it causes {percent(own + caused(kind), encoder):.2f} % (goal: at most {goal} %)")
    print(f"program's journal over the active measures: {journal}")
    peak = max(peaks)
    print(f"peak memory: program {peak:.1f} MiB (highest of its {len(peaks)} runs), do-nothing Win32 program "
          f"{idle_peak:.1f} MiB ({peak / idle_peak:.2f} times; goal: at most 1.5)")
    print("menu click to encoder exit: " + ", ".join(f"{s:.2f} s" for s in stops)
          + " (from just before xdotool sends the click; polled every 20 ms)")
    for kind in ("quiet", "active"):
        program = measures[("program", kind)]
        rates = {}
        for p in program:
            for name, rate, _ in p.wakeups:
                rates[name] = rates.get(name, 0.0) + rate * p.seconds
        span = sum(p.seconds for p in program)
        print(f"program's threads, wakeups per second ({kind}): "
              + ", ".join(f"{name} {n / span:.1f}" for name, n in sorted(rates.items(), key=lambda r: -r[1])
                          if n / span >= 0.05))


if __name__ == "__main__":
    main()
