"""Takes the screenshots of the user's guide (docs/guia.md) under Wine.

Walks the path a person takes, in a Wine prefix of its own whose user is
"José Tavu": installs with the installer's pages, answers the start notice,
works a little in notepad while it records, opens the tray menu while
recording, paused (with the pause's notice) and off, opens the settings window, looks at the day's report (opened by a stand-in
browser, drawn by chromium), and uninstalls. Then a copy with a private
title rule meets a window that matches it, for the section on privacy. Each picture is cropped to what
it shows and written to docs/img/.

Usage (a display and the Windows build are needed; scripts/guide-shots.sh
sets them up):  GT_BUILD=build/windows python3 tests/e2e/guide_shots.py
[privacidade]   (only the privacy section's pictures)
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
SETTINGS = "Configurações do Gravador Tavu"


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


def notice_shot(name, body):
    """The balloon the icon shows after a change of state, once it reads
    on the screen, with the icon at the taskbar's right end."""
    from test_notices import shown_text
    wait_for(lambda: any(body in text for text in shown_text(name + "-ocr")), 60, step=1, what=f"the notice {body!r}")
    shoot(name, (1050, 628, 1280, 720))


def a_little_work():
    """Typing and clicks in notepad, until a minute of recording is counted."""
    started = time.monotonic()
    subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    left, top, right, bottom = wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), 60, what="notepad")
    time.sleep(1)
    for dx, dy in [(0, 0), (60, 30), (-80, 50), (20, -40)]:
        Desktop.click((left + right) // 2 + dx, (top + bottom) // 2 + dy)
        time.sleep(1)
    harness.xdotool("type", "--delay", "90", "Pauta da reuniao: revisar o orcamento e as metas do mes.")
    time.sleep(max(0.0, 75 - (time.monotonic() - started)))


def settings_shot():
    """The settings window from the tray, once the encoder's microphones are
    in its list; left with Esc, nothing changed."""
    Desktop.click_menu_item("Configurações…", "recording")
    wait_for(lambda: window_box(SETTINGS), 60, what="the settings window")
    time.sleep(5)  # the microphone listing
    window_step(SETTINGS, "configuracoes", None)
    harness.xdotool("key", "Escape")
    wait_for(lambda: window_box(SETTINGS) is None, 30, what="the settings window to close")


def report_shot():
    """The day's report from the tray, opened by a stand-in browser that
    writes down the page, then drawn by chromium."""
    opened = os.path.join(work, "aberto.txt")
    browser = os.path.join(BUILD, "tests", "tools", "gt-browser.exe")
    wine("reg", "add", r"HKCR\.html", "/ve", "/d", "GuiaTavu.Pagina", "/f", check=True)
    wine("reg", "add", r"HKCR\GuiaTavu.Pagina\shell\open\command", "/ve", "/d",
         f'"{harness.windows_path(browser)}" "{harness.windows_path(opened)}" "%1"', "/f", check=True)
    Desktop.click_menu_item("Ver o relatório de hoje", "off")
    page = wait_for(lambda: harness.read(opened), 180, what="the report in the browser").strip()
    page = subprocess.run(["winepath", "-u", page], capture_output=True, text=True, timeout=60).stdout.strip()
    shot = os.path.join(work, "relatorio.png")
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    f"--user-data-dir={os.path.join(work, 'chromium')}", f"--screenshot={shot}",
                    "--window-size=1280,2400", page], capture_output=True, timeout=120, check=True)
    target = os.path.join(OUT, "relatorio.png")
    # The page without the empty background below it.
    subprocess.run(["convert", shot, "-fuzz", "1%", "-trim", "+repage", "-bordercolor", "#f4f5f7", "-border", "12",
                    "-strip", target], check=True, timeout=60)
    print("wrote", os.path.normpath(target))


def privacy_shots():
    """A private window over notepad: the screen as the person sees it while
    nothing is recorded, and the tray menu that says why."""
    app = harness.Program(os.path.join(work, "privacidade"))
    os.makedirs(app.data, exist_ok=True)
    with open(app.file("config.json"), "w", encoding="utf-8") as f:
        f.write('{"avisar_ao_abrir": false, "titulos_privados": ["Cofre do Zé"]}')
    app.start()
    notepad = subprocess.Popen(["wine", "notepad"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    try:
        app.wait_log('gravando (microfone: "")', timeout=180)
        wait_for(lambda: Desktop.window_rect("Untitled - Notepad"), 60, what="notepad")
        record = os.path.join(work, "janela.txt")
        tool = os.path.join(BUILD, "tests", "tools", "gt-private-window.exe")
        window = subprocess.Popen(["wine", tool, harness.windows_path(record), "Extrato de dezembro — Cofre do Zé",
                                   "shown", "60"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app.wait_log("janela privada na tela", timeout=60)
        wait_for(lambda: "\t(janela privada)\n" in app.journal(), 30, what="the journal's reason")
        time.sleep(1)
        menu_shot("privacidade-menu", "recording")  # leaves the menu open
        full = Desktop.screenshot("privacidade-tela")
        target = os.path.join(OUT, "privacidade-tela.png")
        subprocess.run(["convert", full, "-resize", "960x540", "-strip", target], check=True, timeout=60)
        print("wrote", os.path.normpath(target))
        Desktop.close_menu()
    finally:
        for process in (window, notepad):
            if process is not None:
                process.kill()
        app.kill()


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "privacidade":
        subprocess.run(["wineboot", "-i"], capture_output=True, timeout=300)
        for key, name, value in [(r"HKCU\Software\Wine\Explorer", "Desktop", "shell"),
                                 (r"HKCU\Software\Wine\Explorer\Desktops", "shell", "1280x720")]:
            wine("reg", "add", key, "/v", name, "/d", value, "/f", check=True)
        quiet("cmd", "/c", "exit")
        try:
            privacy_shots()
        except BaseException:
            print("left as it was:", Desktop.screenshot("guia-falha"))
            raise
        finally:
            subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
            shutil.rmtree(work, ignore_errors=True)
        return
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
        a_little_work()
        menu_shot("menu-gravando", "recording")
        settings_shot()
        Desktop.click_menu_item("Pausar 1 hora", "recording")
        notice_shot("aviso-pausado", "Ele volta a gravar sozinho nessa hora.")
        menu_shot("menu-pausado", "paused")
        Desktop.click_menu_item("Desligar", "paused")
        menu_shot("menu-desligado", "off")
        report_shot()
        profile = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "José Tavu")
        uninstaller = os.path.join(profile, "AppData", "Local", "Programs", "Gravador Tavu", "desinstalar.exe")
        quiet(uninstaller)
        window_step(UNINSTALLER, "desinstalador-1-confirmar", "&Desinstalar")
        wait_for(lambda: has_button(UNINSTALLER, "&Concluir"), 120, what="the uninstaller's last page")
        window_step(UNINSTALLER, "desinstalador-2-fim", "&Concluir")
        privacy_shots()
    except BaseException:
        print("left as it was:", Desktop.screenshot("guia-falha"))
        raise
    finally:
        subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
