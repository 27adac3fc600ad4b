"""Takes the pictures of the real tray menu that test_menu_reading.py reads
(tests/e2e/fixtures/menu-<state>-<font>.png): the program under Wine,
recording, paused and off, its menu opened with a right click on the icon and
cropped to the menu. Run it again when the menu gains or loses an item.

Usage (a display and the Windows build are needed):
  GT_BUILD=build/windows python3 tests/e2e/menu_pictures.py FONT

Wine draws menus in Tahoma; the substitute font's pictures come from a
prefix where HKCU\\Software\\Wine\\Fonts\\Replacements maps Tahoma to
"DejaVu Sans".
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness import Desktop, Program, wait_for, xdotool

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def shoot(name):
    box = Desktop.open_tray_menu()
    # The pointer off the menu and off the icon, as the reading does.
    xdotool("mousemove", max(box[0] - 80, 0), max(box[1] - 80, 0))
    time.sleep(0.6)
    left, top, right, bottom = box
    path = os.path.join(FIXTURES, name)
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    path], check=True, timeout=30)
    Desktop.close_menu()
    print(path)


def main(font):
    root = tempfile.mkdtemp(prefix="gravador menu ")
    app = Program(root)
    try:
        os.makedirs(app.data, exist_ok=True)
        with open(app.file("config.json"), "w") as f:
            f.write('{"avisar_ao_abrir": false, "quadros_por_segundo": 2}')
        app.start()
        app.wait_log('gravando (microfone: "")', timeout=120)
        time.sleep(2)
        shoot(f"menu-gravando-{font}.png")
        Desktop.click_menu_item("Pausar 15 minutos", "recording")
        wait_for(lambda: any(m.startswith("pausado até ") for m in app.log_messages()), timeout=60, what="paused")
        time.sleep(2)
        shoot(f"menu-pausado-{font}.png")
        Desktop.click_menu_item("Desligar", "paused")
        wait_for(lambda: any("deslig" in m for m in app.log_messages()[-5:]), timeout=60, what="off")
        time.sleep(2)
        shoot(f"menu-desligado-{font}.png")
    finally:
        app.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "wine")
