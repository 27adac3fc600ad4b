"""The person's private-window rules as config.json holds them, with the real
FFmpeg recording: one wrong item costs that item alone, and rules that cannot
be read stop the recording until the file is mended. And the settings
window's warnings of a folder that holds other files or is synced."""

import glob
import json
import os
import subprocess
import time
import unittest

from harness import Desktop, Program, ProgramTest, read, wait_for, windows_path, xdotool
from test_private import TOOL, magenta, frames, screen_magenta
from test_recording import encoders
from test_settings_window import TITLE

TITLE_SHOWN = "Extrato de dezembro — Cofre do Zé"


def someone_at_the_computer():
    xdotool("mousemove", 640, 300)
    xdotool("mousemove", 600, 320)


class PrivateRules(ProgramTest):
    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def test_one_wrong_item_in_the_list_keeps_the_other_rules_out_of_the_frames(self):
        # A number where a text belongs, before the rule that matters.
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2,
                                                    "titulos_privados": [2024, "cofre do zé"]}, ensure_ascii=False))
        someone_at_the_computer()
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        self.assertIn('config.json: o item 1 de "titulos_privados" não é um texto entre aspas; essa regra fica de fora',
                      self.app.log_messages())
        wait_for(self.recordings, timeout=120, what="a recording")
        time.sleep(3)
        record = os.path.join(self.root, "janela.txt")
        window = subprocess.Popen(["wine", TOOL, windows_path(record), TITLE_SHOWN, "shown", "6"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "mostrada" in (read(record, "") or ""), 60, step=0.05, what="the window shown")
        self.assertGreater(screen_magenta(), 1000, "the window is on the screen")
        self.app.wait_log("janela privada na tela", timeout=30)
        self.assertEqual(window.wait(timeout=60), 0)
        self.app.wait_log("nenhuma janela privada na tela", timeout=30)
        wait_for(lambda: encoders() == 1, 30, what="the encoder again")
        time.sleep(3)
        self.app.close_request()
        self.app.wait(timeout=60)
        for path in self.recordings():
            decoded = frames(path)
            self.assertTrue(decoded, f"{path}: no frames")
            for k, frame in enumerate(decoded):
                self.assertLess(magenta(frame), 20, f"{os.path.basename(path)}: frame {k} shows the window")

    def test_rules_that_cannot_be_read_stop_recording_and_the_settings_window_mends_them(self):
        # A text where the list belongs would be a list of one; a number is
        # no rule at all, and what the person meant cannot be known.
        broken = '{"avisar_ao_abrir": false, "quadros_por_segundo": 2, "titulos_privados": 5}'
        self.write_state("config.json", broken)
        someone_at_the_computer()
        self.app.start()
        self.app.wait_log("regras de privacidade ilegíveis em config.json, parado até o arquivo ser corrigido: "
                          'valor de "titulos_privados" é número, esperado lista de textos', timeout=120)
        reason = ('\t(regras de privacidade ilegíveis em config.json: valor de "titulos_privados" é número, '
                  'esperado lista de textos)\n')
        wait_for(lambda: reason in self.app.journal(), 60, what="the reason in the activity journal")
        time.sleep(5)
        self.assertEqual(encoders(), 0, "nothing is recorded")
        self.assertEqual(self.recordings(), [])
        Desktop.open_tray_menu()
        time.sleep(1)
        Desktop.screenshot("rules-unreadable-menu")
        Desktop.close_menu()

        # The microphone item leaves the file as the person wrote it.
        Desktop.click_menu_item("Gravar o microfone", "recording")
        self.app.wait_log("microfone: true", timeout=30)
        self.assertIn('config.json não foi regravado, porque não pôde ser lido: valor de "titulos_privados" é '
                      "número, esperado lista de textos", self.app.log_messages())
        self.assertEqual(read(self.app.file("config.json")), broken)

        # The settings window says so, and "Salvar" writes a mended file.
        Desktop.click_menu_item("Configurações…", "recording")
        wait_for(lambda: Desktop.window(TITLE), timeout=30, what="the settings window")
        text = wait_for(lambda: (lambda t: t if t and "A gravação está parada" in t else None)(
            Desktop.window_text(TITLE)), timeout=30, what="the notice in the window")
        self.assertIn("as regras de privacidade do config.json não puderam ser lidas", text)
        time.sleep(1)
        Desktop.screenshot("settings-rules-unreadable")
        # Into the titles' box, the right one above "Esconder janelas
        # anônimas": the rule the person meant.
        controls = Desktop.window(TITLE)
        x, y = controls["Esconder janelas anônimas"]
        Desktop.click(x + 141, y - 50)
        xdotool("type", "Extrato")
        xdotool("mousemove", *controls["Salvar"], "click", 1)
        wait_for(lambda: Desktop.window(TITLE) is None, timeout=30, what="the window to close")
        self.app.wait_log("config.json corrigido pelas configurações", timeout=30)
        self.app.wait_log("as regras de privacidade valem de novo, e a gravação volta", timeout=30)
        saved = json.loads(read(self.app.file("config.json")))
        self.assertEqual(saved["titulos_privados"], ["Extrato"])
        wait_for(self.recordings, timeout=120, what="a recording once the file is mended")


class FolderWarnings(ProgramTest):
    def setUp(self):
        super().setUp()
        # Known Folder Move: Windows moves Documents into the OneDrive folder
        # and names that folder in the OneDrive variable. Under Wine nothing
        # syncs; the variable stands for the client, as on a real PC.
        self.onedrive = os.path.join(self.root, "OneDrive - Zé")
        self.inside = os.path.join(self.onedrive, "Documentos", "Gravador Tavu")
        os.makedirs(self.inside)
        app = self.app
        plain = Program.environment
        app.environment = lambda: plain(app) + ["--env", "OneDrive=" + windows_path(self.onedrive)]

    def test_a_synced_folder_or_one_with_other_files_is_warned_of(self):
        self.write_state("config.json", json.dumps({"avisar_ao_abrir": False, "quadros_por_segundo": 2,
                                                    "pasta": windows_path(self.inside)}, ensure_ascii=False))
        someone_at_the_computer()
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        Desktop.click_menu_item("Configurações…", "recording")
        wait_for(lambda: Desktop.window(TITLE), timeout=30, what="the settings window")
        wait_for(lambda: "Esta pasta fica no OneDrive: as gravações vão sair do computador" in
                 (Desktop.window_text(TITLE) or ""), timeout=30, what="the OneDrive warning")
        time.sleep(1)
        Desktop.screenshot("settings-folder-onedrive")

        # The person's videos folder, with a film of theirs in it.
        videos = os.path.join(self.root, "Videos")
        os.makedirs(videos)
        with open(os.path.join(videos, "Ferias 2019.mkv"), "wb") as f:
            f.write(b"x")
        with open(os.path.join(videos, "José Tavu 2026-03-03 07-59-00.mkv"), "wb") as f:
            f.write(b"x")
        x, y = Desktop.window(TITLE)["Escolher…"]
        Desktop.click(x - 200, y)
        xdotool("key", "End", "shift+Home")
        xdotool("type", windows_path(videos))
        wait_for(lambda: "Esta pasta já tem arquivos que não são do Gravador Tavu (como “Ferias 2019.mkv”)" in
                 (Desktop.window_text(TITLE) or ""), timeout=30, what="the other files' warning")
        text = Desktop.window_text(TITLE)
        self.assertNotIn("OneDrive", text)
        time.sleep(1)
        Desktop.screenshot("settings-folder-other-files")
        # A warning, not a refusal: the folder can be saved.
        xdotool("key", "Return")
        wait_for(lambda: Desktop.window(TITLE) is None, timeout=30, what="the window to close")
        self.app.wait_log("configurações alteradas: pasta", timeout=30)


if __name__ == "__main__":
    unittest.main()
