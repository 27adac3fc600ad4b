"""The settings window, opened from the tray and used from the keyboard as a
person would: what is typed is checked at once, "Salvar" writes config.json
and the recording goes on with the new values."""

import glob
import json
import os
import re
import subprocess
import time
import unittest

from harness import Desktop, ProgramTest, read, wait_for, wine, wine_processes, xdotool, PROBE
from test_microphone import NULL_SOURCE, PulseAudioTest

TITLE = "Configurações do Gravador Tavu"
KEYS = ["pasta", "limite_gb", "quadros_por_segundo", "minutos_por_arquivo", "microfone", "avisar_ao_abrir",
        "parar_sem_uso_minutos", "programas_privados", "titulos_privados", "esconder_janelas_anonimas",
        "microfone_dispositivo", "ler_texto_da_tela"]


def encoder_args():
    """The arguments of each encoder running in this test's prefix."""
    found = []
    for pid, _ in wine_processes("gravador-tavu-ffmpeg.exe"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                found.append([a.decode("utf-8", "replace") for a in f.read().split(b"\0")])
        except OSError:
            pass
    return found


def after(args, flag):
    return args[args.index(flag) + 1] if flag in args[:-1] else None


def combo_items():
    """The settings window's microphone list as [(text, chosen)]."""
    r = wine(PROBE, "window", TITLE, timeout=20)
    items = []
    for line in r.stdout.decode("utf-8", "replace").splitlines() if r.returncode == 0 else []:
        parts = line.split("\t")
        if parts[0] == "combo":
            items.append((parts[1], parts[2] == "chosen"))
    return items


class SettingsWindow(ProgramTest):
    def start_recording(self, **settings):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2, **settings}))
        # Someone is at the computer: it does not count as idle.
        xdotool("mousemove", 640, 300)
        xdotool("mousemove", 600, 320)
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=180)

    def open_window(self):
        Desktop.click_menu_item("Configurações…", "recording")
        wait_for(lambda: Desktop.window(TITLE), timeout=30, what="the settings window")
        time.sleep(1)  # drawn

    def window_gone(self):
        return Desktop.window(TITLE) is None

    def test_typed_rate_and_limit_are_saved_and_the_next_file_uses_them(self):
        self.start_recording()
        self.open_window()
        Desktop.screenshot("settings-window")
        # From the folder, where the window opens: Escolher…, then the limit
        # and the frame rate; Tab selects a field's text, typing replaces it.
        xdotool("key", "Tab", "Tab")
        xdotool("type", "7,5")
        xdotool("key", "Tab")
        xdotool("type", "5")
        xdotool("key", "Return")
        wait_for(self.window_gone, timeout=30, what="the window to close")
        self.app.wait_log("configurações alteradas: limite_gb, quadros_por_segundo")
        saved = json.loads(read(self.app.file("config.json")))
        self.assertEqual(list(saved), KEYS)
        self.assertEqual(saved["limite_gb"], 7.5)
        self.assertEqual(saved["quadros_por_segundo"], 5)
        # The file being written was ended once, the graceful way, and the
        # next encoder runs at the new rate.
        wait_for(lambda: any(after(a, "-framerate") == "5" for a in encoder_args()), timeout=60,
                 what="an encoder at 5 frames per second")
        time.sleep(5)
        messages = self.app.log_messages()
        self.assertEqual(messages.count('gravando (microfone: "")'), 2, messages)
        self.assertFalse(any(m.startswith("ffmpeg não saiu") for m in messages), messages)
        self.assertEqual([after(a, "-framerate") for a in encoder_args()], ["5"])
        files = sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))
        wait_for(lambda: len(sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))) >= 2, timeout=60,
                 what="the next file")
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)
        files = sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))
        rates = []
        for f in files:
            r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=avg_frame_rate", "-of", "csv=p=0", f], capture_output=True, timeout=60)
            rates.append(r.stdout.decode().strip())
        self.assertEqual(rates, ["2/1", "5/1"], files)

    def test_an_invalid_value_shows_its_range_and_nothing_is_written(self):
        self.start_recording()
        before = read(self.app.file("config.json"))
        self.open_window()
        xdotool("key", "Tab", "Tab", "Tab")
        xdotool("type", "11")
        wait_for(lambda: "de 1 a 10" in (Desktop.window_text(TITLE) or "").splitlines(), timeout=20,
                 what="the range beside the frame rate")
        Desktop.screenshot("settings-invalid")
        # A second click on the item brings this window to the front as it
        # stands, with what was typed.
        Desktop.click_menu_item("Configurações…", "recording")
        time.sleep(2)
        self.assertIn("de 1 a 10", (Desktop.window_text(TITLE) or "").splitlines())
        xdotool("key", "Return")  # "Salvar" is disabled: nothing happens
        buttons = Desktop.window(TITLE)
        xdotool("mousemove", *buttons["Salvar"], "click", 1)
        time.sleep(2)
        self.assertFalse(self.window_gone())
        self.assertEqual(read(self.app.file("config.json")), before)
        xdotool("key", "Escape")
        wait_for(self.window_gone, timeout=30, what="the window to close on Esc")
        time.sleep(1)
        self.assertEqual(read(self.app.file("config.json")), before)
        self.assertFalse(any(m.startswith("configurações alteradas") for m in self.app.log_messages()))

    def test_at_150_percent_on_a_small_screen_the_buttons_stay_above_the_taskbar(self):
        # 1280x720 at 144 DPI: the window is laid out half as large again.
        key = r"HKCU\Control Panel\Desktop"
        wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f", check=True)
        self.addCleanup(wine, "reg", "delete", key, "/v", "LogPixels", "/f")
        self.start_recording()
        self.open_window()
        Desktop.screenshot("settings-window-144-dpi")
        left, top, right, bottom = Desktop.window_rect(TITLE)
        self.assertLessEqual(bottom - top, 720)
        buttons = Desktop.window(TITLE)
        taskbar = 720 - 24
        for name in ("Salvar", "Cancelar"):
            self.assertLess(buttons[name][1], taskbar, f"{name} is under the taskbar: {buttons}")
        # Clicked with the mouse, as a person would: a button under the
        # taskbar would take no click.
        xdotool("key", "Tab", "Tab")
        xdotool("type", "8")
        xdotool("mousemove", *buttons["Salvar"], "click", 1)
        wait_for(self.window_gone, timeout=30, what="the window to close on the click")
        self.app.wait_log("configurações alteradas: limite_gb")

    def test_a_new_folder_takes_the_next_recording_and_journal_lines(self):
        self.start_recording()
        old = wait_for(lambda: glob.glob(os.path.join(self.app.recordings, "*.mkv")), timeout=120,
                       what="a recording")
        self.open_window()
        # The system's folder picker opens over the window, and Esc leaves it.
        Desktop.click_button("Escolher…", TITLE)
        wait_for(lambda: Desktop.window("Pasta das gravações"), timeout=30, what="the folder picker")
        time.sleep(1)
        Desktop.screenshot("settings-folder-picker")
        xdotool("key", "Escape")
        wait_for(lambda: Desktop.window("Pasta das gravações") is None, timeout=30, what="the picker to close")

        # A folder that cannot be made (below a file) is told at "Salvar", and
        # nothing is written.
        before = read(self.app.file("config.json"))
        blocker = os.path.join(self.root, "um arquivo")
        with open(blocker, "w") as f:
            f.write("x")
        # Into the folder's box, left of its button, and all its text chosen.
        x, y = Desktop.window(TITLE)["Escolher…"]
        Desktop.click(x - 200, y)
        xdotool("key", "End", "shift+Home")
        xdotool("type", "Z:" + blocker.replace("/", "\\") + "\\sub")
        xdotool("key", "Return")
        wait_for(lambda: any(l.startswith("Não salvou: não foi possível criar a pasta: ")
                             for l in (Desktop.window_text(TITLE) or "").splitlines()), timeout=20,
                 what="the folder's failure in the window")
        Desktop.screenshot("settings-folder-failed")
        self.assertEqual(read(self.app.file("config.json")), before)

        new = os.path.join(self.root, "nova pasta")
        Desktop.click(x - 200, y)
        xdotool("key", "End", "shift+Home")
        xdotool("type", "Z:" + new.replace("/", "\\"))
        xdotool("key", "Return")
        wait_for(self.window_gone, timeout=30, what="the window to close")
        self.app.wait_log("configurações alteradas: pasta")
        self.assertEqual(json.loads(read(self.app.file("config.json")))["pasta"], "Z:" + new.replace("/", "\\"))
        wait_for(lambda: glob.glob(os.path.join(new, "*.mkv")), timeout=120, what="a recording in the new folder")
        wait_for(lambda: glob.glob(os.path.join(new, "* atividade.txt")), timeout=60,
                 what="the activity journal in the new folder")
        self.assertEqual(glob.glob(os.path.join(self.app.recordings, "*.mkv")), old)  # the old ones stay
        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)
        journal = read(glob.glob(os.path.join(new, "* atividade.txt"))[0])
        self.assertTrue(journal.rstrip("\n").endswith("\t(app fechado pelo sistema)"), journal)


class SettingsMicrophone(PulseAudioTest):

    def test_a_microphone_chosen_from_the_list_is_the_one_recorded_from(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2}))
        xdotool("mousemove", 640, 300)
        xdotool("mousemove", 600, 320)
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=180)
        Desktop.click_menu_item("Configurações…", "recording")
        # The encoder's listing fills the list after "Não gravar" and "Automático".
        items = wait_for(lambda: (lambda i: i if len(i) > 2 else None)(combo_items()), timeout=60,
                         what="the encoder's microphones in the list")
        self.assertEqual(items[:2], [("Não gravar", True), ("Automático", False)])
        # The test's PulseAudio gives Wine's DirectShow its null source
        # ("Null Input") and the server's own default ("PulseAudio"): the
        # last is chosen, which "Automático" would not take.
        devices = [text for text, _ in items[2:]]
        self.assertGreaterEqual(len(devices), 2, items)
        device = devices[-1]
        Desktop.screenshot("settings-microphones")
        # To the list: past the folder, Escolher… and the four numbers.
        xdotool("key", *["Tab"] * 6)
        xdotool("key", "End")
        xdotool("key", "Return")
        wait_for(lambda: Desktop.window(TITLE) is None, timeout=30, what="the window to close")
        self.app.wait_log("configurações alteradas: microfone, microfone_dispositivo")
        saved = json.loads(read(self.app.file("config.json")))
        self.assertTrue(saved["microfone"])
        self.assertEqual(saved["microfone_dispositivo"], device)
        # The encoder is given that device (by its alternative name). Wine
        # cannot capture from it: the encoder fails, and after the second
        # failure the recording goes on without sound.
        alternative = NULL_SOURCE.rsplit("\\", 1)[0] + "\\" + device
        device_line = 'gravando (microfone: "' + alternative.replace("\\", "\\\\") + '")'
        self.app.wait_log(device_line, timeout=120)
        wait_for(lambda: self.app.log_messages().count('gravando (microfone: "")') >= 2, timeout=180,
                 what="the fallback to video only")
        messages = self.app.log_messages()
        self.assertNotIn("nenhum microfone encontrado", messages)
        self.assertFalse(any("não está na lista" in m for m in messages), messages)
        self.assertEqual(messages.count(device_line), 2, messages)
        # The status is the encoder's own: FFmpeg 7.1 ends with the error's
        # code (4294967291, an input/output error) where 4.1 ended with 1.
        self.assertEqual(sum(bool(re.match(r"gravação parou: exit status [1-9]\d*: ", m)) for m in messages), 2,
                         messages)


if __name__ == "__main__":
    unittest.main(verbosity=2)
