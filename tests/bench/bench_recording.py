"""Benchmark (prints figures, asserts nothing): what the program costs under
Wine beside its encoder, on a quiet desktop and while a person clicks and
types, measured side by side in one run.

    GT_BUILD=build/windows python3 tests/bench/bench_recording.py [minutes]

Each phase lasts the given minutes (2 by default):
1. the program recording a quiet desktop;
2. the program recording while a script acts as a person at a human pace
   (quick and held clicks, a double click, right clicks, typing bursts into
   notepad, window switches);
3. the encoder alone, started with the program's own arguments, on the quiet
   desktop, and 4. on the same script.
Under Wine every user32 call is a request to the Wine server, whose CPU no
process's own time shows. The server CPU the program causes is the server's
CPU in phase 1 (2) less that in phase 3 (4): same desktop, same encoder, same
length, only the program missing. Absolute times on a shared machine are
noise; the ratios, taken in one run, are what counts.

Also: the program's peak memory beside a do-nothing Win32 program with a
message loop (bench_idle.exe) running alongside, the time from a click on
"Pausar 15 minutos" to the encoder having exited (three times), and the
wakeups per second of each of the program's threads (voluntary context
switches: every wait that blocks, and every Wine server request).

Needs the display and Wine prefix of scripts/wine-env.sh (scripts/bench.sh
sets them up).
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import BUILD, Desktop, Program, wait_for, wine, wine_processes, xdotool  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
IDLE = os.path.join(BUILD, "tests", "bench", "bench_idle.exe")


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


def person(seconds):
    """Acts at a human pace for the given time: quick and held clicks, a
    double click, right clicks, typing bursts into notepad, switches
    between notepad and the registry editor. The same every run."""
    notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    regedit = subprocess.Popen(["wine", "regedit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        note = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), timeout=60, what="notepad")
        reg = wait_for(lambda: Desktop.window_rect("Registry Editor"), timeout=60, what="regedit")
        end = time.monotonic() + seconds
        words = ["ola mundo ", "gravador tavu ", "teste de custo "]
        i = 0
        while time.monotonic() < end:
            text = ((note[0] + note[2]) // 2, (note[1] + note[3]) // 2 + 20)
            xdotool("mousemove", note[0] + 60, note[1] + 10, "click", 1)  # title bar: notepad in front
            time.sleep(0.8)
            xdotool("mousemove", *text, "click", 1)
            time.sleep(0.5)
            xdotool("type", "--delay", "150", words[i % len(words)])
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
            i += 1
    finally:
        wine("taskkill", "/F", "/IM", "notepad.exe")
        wine("taskkill", "/F", "/IM", "regedit.exe")
        notepad.wait(timeout=30)
        regedit.wait(timeout=30)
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


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 2
    seconds = minutes * 60
    root = tempfile.mkdtemp(prefix="gravador bench ")
    idle = subprocess.Popen(["wine", IDLE], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = Program(root)
    os.makedirs(app.data, exist_ok=True)
    with open(app.file("config.json"), "w") as f:
        # No stop for idleness: a quiet phase longer than the idle limit would
        # otherwise end the recording it measures.
        f.write('{"avisar_ao_abrir": false, "parar_sem_uso_minutos": 0}')
    app.start()
    phases = {}
    try:
        app.wait_log('gravando (microfone: "")', timeout=180)
        program = wait_for(lambda: pids("gravador-tavu.exe"), what="the program")[0]
        encoder = wait_for(lambda: pids("gravador-tavu-ffmpeg.exe"), what="the encoder")[0]
        arguments = encoder_arguments(encoder)
        time.sleep(10)  # past the encoder's start
        phase = Phase("quiet", {"program": program, "encoder": encoder})
        time.sleep(seconds)
        phases["program quiet"] = phase.end()
        phase = Phase("active", {"program": program, "encoder": encoder})
        person(seconds)
        phases["program active"] = phase.end()
        clicks = app.journal("cliques e teclado.txt")
        journal = (f"{clicks.count(chr(9) + 'clique' + chr(9))} clicks, "
                   f"{clicks.count(chr(9) + 'clique direito' + chr(9))} right clicks, "
                   f"{clicks.count(chr(9) + 'digitou' + chr(9))} typing periods, "
                   f"{len(app.journal().splitlines())} activity lines")

        stops = []
        for _ in range(3):
            recordings = app.log_messages().count('gravando (microfone: "")')
            clicked = Desktop.click_menu_item("Pausar 15 minutos", "recording")
            wait_for(lambda: not pids("gravador-tavu-ffmpeg.exe"), timeout=60, step=0.02, what="the encoder to exit")
            stops.append(time.monotonic() - clicked)
            time.sleep(2)
            Desktop.click_menu_item("Ligar agora", "paused")
            wait_for(lambda: app.log_messages().count('gravando (microfone: "")') > recordings, timeout=120,
                     what="recording again")
            time.sleep(3)
        program_peak = peak_rss_mib(program)
        idle_pid = wait_for(lambda: pids("bench_idle.exe"), what="the do-nothing program")[0]
        idle_peak = peak_rss_mib(idle_pid)
    finally:
        app.kill()

    # The encoder alone, with the program's arguments, into a folder of its own.
    alone_dir = os.path.join(root, "sozinho")
    os.makedirs(alone_dir)
    arguments[-1] = "Z:" + alone_dir.replace("/", "\\") + "\\%Y-%m-%d %H-%M-%S.mkv"
    alone = subprocess.Popen(["wine", *arguments], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        encoder = wait_for(lambda: pids("gravador-tavu-ffmpeg.exe"), what="the encoder alone")[0]
        time.sleep(10)
        phase = Phase("quiet", {"encoder": encoder})
        time.sleep(seconds)
        phases["encoder quiet"] = phase.end()
        phase = Phase("active", {"encoder": encoder})
        person(seconds)
        phases["encoder active"] = phase.end()
    finally:
        try:
            alone.communicate(b"q", timeout=20)
        except subprocess.TimeoutExpired:
            alone.kill()
        wine("taskkill", "/F", "/IM", "bench_idle.exe")
        idle.wait(timeout=30)

    print(f"phases of {seconds:.0f} s each, side by side in one run")
    print(f"{'':28}{'quiet':>12}{'active':>12}")
    rows = [
        ("encoder CPU (s)", lambda k: phases[f"program {k}"].cpu["encoder"]),
        ("program CPU (s)", lambda k: phases[f"program {k}"].cpu["program"]),
        ("server CPU with program (s)", lambda k: phases[f"program {k}"].cpu["server"]),
        ("encoder alone CPU (s)", lambda k: phases[f"encoder {k}"].cpu["encoder"]),
        ("server CPU, encoder alone", lambda k: phases[f"encoder {k}"].cpu["server"]),
        ("server CPU of the program", lambda k: phases[f"program {k}"].cpu["server"]
         - phases[f"encoder {k}"].cpu["server"]),
    ]
    for name, value in rows:
        print(f"{name:28}{value('quiet'):12.2f}{value('active'):12.2f}")

    def ratio(kind):
        p = phases[f"program {kind}"]
        own = p.cpu["program"]
        caused = p.cpu["server"] - phases[f"encoder {kind}"].cpu["server"]
        return percent(own, p.cpu["encoder"]), percent(own + caused, p.cpu["encoder"])

    for kind, goal in (("quiet", 1), ("active", 3)):
        own, total = ratio(kind)
        print(f"{kind} desktop: program {own:.2f} % of the encoder's CPU; "
              f"with the server CPU it causes {total:.2f} % (goal: at most {goal} %)")
    print(f"program's journal over the active phase: {journal}")
    print(f"peak memory: program {program_peak:.1f} MiB, do-nothing Win32 program {idle_peak:.1f} MiB "
          f"({program_peak / idle_peak:.2f} times; goal: at most 1.5)")
    print("menu click to encoder exit: " + ", ".join(f"{s:.2f} s" for s in stops)
          + " (from just before xdotool sends the click; polled every 20 ms)")
    for kind in ("quiet", "active"):
        p = phases[f"program {kind}"]
        print(f"program's threads, wakeups per second ({kind}): "
              + ", ".join(f"{name} {rate:.1f}" for name, rate, _ in p.wakeups if rate >= 0.05))


if __name__ == "__main__":
    main()
