"""Takes the screenshots of the user's guide (docs/guia.md) under Wine.

Walks the path a person takes, in a Wine prefix of its own whose user is
"José Tavu": installs with the installer's pages, answers the start notice,
opens the tray menu while recording, paused and off, and uninstalls. Each
picture is cropped to what it shows and written to docs/img/.

Usage (a display and the Windows build are needed; scripts/guide-shots.sh
sets them up):  GT_BUILD=build/windows python3 tests/e2e/guide_shots.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

os.environ["USER"] = os.environ["LOGNAME"] = "José Tavu"
work = tempfile.mkdtemp(prefix="gravador guia ")
os.environ["WINEPREFIX"] = os.path.join(work, "wine")

import harness  # noqa: E402 (after the environment it reads)
from harness import BUILD, PROBE, Desktop, wait_for, wine  # noqa: E402
from test_installer import press  # noqa: E402

SETUP = os.path.join(BUILD, "installer", "GravadorTavu-1.5.0-setup.exe")
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "img")
INSTALLER = "Instalação do Gravador Tavu 1.5.0"
UNINSTALLER = "Desinstalação do Gravador Tavu"


def quiet(*command):
    subprocess.run(["wine", *command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def window_box(title):
    """The window's rectangle, trying the title with the space that the
    installer's standard pages add."""
    for t in (title, title + " "):
        try:
            r = wine(PROBE, "window", t, timeout=20)
        except subprocess.TimeoutExpired:
            return None  # a busy machine: asked again
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if parts[0] == "window":
                return t, tuple(int(p) for p in parts[1:5])
    return None


def shoot(name, box, margin=8):
    """A screenshot of the desktop cropped to the box plus a margin."""
    full = Desktop.screenshot(name)
    left, top = max(box[0] - margin, 0), max(box[1] - margin, 0)
    right, bottom = min(box[2] + margin, 1280), min(box[3] + margin, 720)
    os.makedirs(OUT, exist_ok=True)
    target = os.path.join(OUT, name + ".png")
    subprocess.run(["convert", full, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    "-strip", target], check=True, timeout=60)
    print("wrote", os.path.normpath(target))


def window_step(title, name, button):
    found = wait_for(lambda: window_box(title), 60, what=title)
    time.sleep(1)  # drawn
    shoot(name, found[1])
    if button:
        press(found[0], button)


def has_button(title, text):
    return any(text in (Desktop.window(t) or {}) for t in (title, title + " "))


def menu_shot(name, state):
    box = Desktop.wait_menu_layout(state).box
    # The pointer away from the icon, whose tooltip would hide the menu's
    # last item, and off the items, which it would light up.
    harness.xdotool("mousemove", box[0] - 60, box[1] + 20)
    time.sleep(1.5)
    # The menu and the icon it belongs to, at the taskbar's right end.
    shoot(name, (box[0], box[1], 1280, 720), margin=12)
    Desktop.close_menu()


def main():
    if not os.path.isfile(SETUP):
        sys.exit(f"no installer at {SETUP}")
    subprocess.run(["wineboot", "-i"], capture_output=True, timeout=300)
    for key, name, value in [(r"HKCU\Software\Wine\Explorer", "Desktop", "shell"),
                             (r"HKCU\Software\Wine\Explorer\Desktops", "shell", "1280x720")]:
        wine("reg", "add", key, "/v", name, "/d", value, "/f", check=True)
    quiet("cmd", "/c", "exit")  # the virtual desktop up first
    try:
        subprocess.Popen(["wine", SETUP], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window_step(INSTALLER, "instalador-1-boas-vindas", "&Próximo >")
        window_step(INSTALLER, "instalador-2-pasta", "&Instalar")
        wait_for(lambda: has_button(INSTALLER, "&Concluir"), 120, what="the installer's last page")
        window_step(INSTALLER, "instalador-3-fim", "&Concluir")  # starts the program
        window_step(harness.CAPTION, "aviso-de-inicio", "OK")
        menu_shot("menu-gravando", "recording")
        Desktop.click_menu_item("Pausar 1 hora", "recording")
        menu_shot("menu-pausado", "paused")
        Desktop.click_menu_item("Desligar", "paused")
        menu_shot("menu-desligado", "off")
        profile = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "José Tavu")
        uninstaller = os.path.join(profile, "AppData", "Local", "Programs", "Gravador Tavu", "desinstalar.exe")
        quiet(uninstaller)
        window_step(UNINSTALLER, "desinstalador-1-confirmar", "&Desinstalar")
        wait_for(lambda: has_button(UNINSTALLER, "&Concluir"), 120, what="the uninstaller's last page")
        window_step(UNINSTALLER, "desinstalador-2-fim", "&Concluir")
    except BaseException:
        print("left as it was:", Desktop.screenshot("guia-falha"))
        raise
    finally:
        subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
