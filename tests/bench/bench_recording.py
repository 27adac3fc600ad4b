"""Benchmark (prints figures, asserts nothing): what one recording session
costs under Wine, the program next to its encoder, and how long a menu click
takes to stop the encoder.

    GT_BUILD=build/windows python3 tests/bench/bench_recording.py [minutes]

Needs the display and Wine prefix of scripts/wine-env.sh (scripts/bench.sh
sets them up).
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Desktop, Program, wait_for, wine_processes  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def pids(name):
    """Processes of this Wine prefix whose program is name."""
    return [pid for pid, _ in wine_processes(name)]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 3
    root = tempfile.mkdtemp(prefix="gravador bench ")
    app = Program(root)
    os.makedirs(app.data, exist_ok=True)
    with open(app.file("config.json"), "w") as f:
        f.write('{"avisar_ao_abrir": false}')
    app.start()
    try:
        app.wait_log('gravando (microfone: "")', timeout=120)
        program = wait_for(lambda: pids("gravador-tavu.exe"), what="the program")[0]
        encoder = wait_for(lambda: pids("gravador-tavu-ffmpeg.exe"), what="the encoder")[0]
        start = time.monotonic()
        program_cpu0, encoder_cpu0 = cpu_seconds(program), cpu_seconds(encoder)
        time.sleep(minutes * 60)
        elapsed = time.monotonic() - start
        program_cpu = cpu_seconds(program) - program_cpu0
        encoder_cpu = cpu_seconds(encoder) - encoder_cpu0
        print(f"session: {elapsed:.0f} s of recording")
        print(f"program: {program_cpu:.2f} s CPU ({100 * program_cpu / elapsed:.2f} % of one core), "
              f"peak memory {peak_rss_mib(program):.1f} MiB")
        print(f"encoder: {encoder_cpu:.2f} s CPU ({100 * encoder_cpu / elapsed:.2f} % of one core), "
              f"peak memory {peak_rss_mib(encoder):.1f} MiB")
        print(f"per hour of recording: program {program_cpu * 3600 / elapsed:.1f} s CPU (all its tasks), "
              f"encoder {encoder_cpu * 3600 / elapsed:.1f} s CPU")

        # From the click on "Pausar 15 minutos" to the encoder having exited.
        clicked = Desktop.click_menu_item("Pausar 15 minutos", "recording")
        wait_for(lambda: not pids("gravador-tavu-ffmpeg.exe"), timeout=60, step=0.05, what="the encoder to exit")
        print(f"menu click to encoder exit: {time.monotonic() - clicked:.2f} s "
              "(from just before xdotool sends the click; polled every 50 ms)")
    finally:
        app.kill()


if __name__ == "__main__":
    main()
