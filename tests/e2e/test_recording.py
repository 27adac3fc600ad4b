"""Recording under supervision with the real FFmpeg, steered from the tray."""

import glob
import json
import os
import re
import subprocess
import time
import unittest

from harness import Desktop, ProgramTest, read, wait_for, wine, wine_processes

ON = '{\n  "ligado": true\n}'


def probe(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,pix_fmt,avg_frame_rate", "-of", "json", path],
                       capture_output=True, timeout=60)
    return json.loads(r.stdout or b"{}").get("streams", [{}])[0]


def encoders():
    """Encoder processes running in this test's Wine prefix."""
    return len(wine_processes("gravador-tavu-ffmpeg.exe"))


class Recording(ProgramTest):
    def start_recording(self, segment_minutes=15):
        self.write_state("config.json", json.dumps({"minutos_por_arquivo": segment_minutes, "avisar_ao_abrir": False,
                                                    "quadros_por_segundo": 2}))
        self.app.start()
        self.app.wait_log('gravando (microfone: "")', timeout=120)

    def recordings(self):
        return sorted(glob.glob(os.path.join(self.app.recordings, "*.mkv")))

    def test_records_segments_that_check_out(self):
        self.start_recording(segment_minutes=1)
        first = wait_for(self.recordings, timeout=120, what="a recording")[0]
        name = os.path.basename(first)
        self.assertRegex(name, r"^José Tavu \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.mkv$")
        # With one-minute files a second file begins after a minute.
        wait_for(lambda: len(self.recordings()) >= 2, timeout=150, step=2, what="a second recording")
        stream = probe(first)
        self.assertEqual(stream.get("codec_name"), "h264")
        self.assertEqual(stream.get("pix_fmt"), "yuv420p")
        self.assertEqual(stream.get("avg_frame_rate"), "2/1")
        Desktop.screenshot("recording")

    def test_tray_pause_turn_on_off_microphone_and_close(self):
        self.start_recording()
        wait_for(self.recordings, timeout=120, what="a recording")
        Desktop.open_tray_menu()
        Desktop.screenshot("tray-menu-recording")
        Desktop.close_menu()

        Desktop.click_menu_item("Pausar 15 minutos", "recording")
        self.app.wait_log_prefix("pausado até ")
        state = wait_for(lambda: read(self.app.file("estado.json")) if "pausado_ate" in
                         (read(self.app.file("estado.json")) or "") else None, what="the pause saved")
        self.assertRegex(state, r'"pausado_ate": "\d{4}-\d\d-\d\dT')
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder to stop")
        self.assertEqual(Desktop.wait_menu_layout("paused").state, "paused", "paused: no pause items")
        Desktop.screenshot("tray-menu-paused")
        Desktop.close_menu()

        Desktop.click_menu_item("Ligar agora", "paused")
        self.app.wait_log("ligado (pelo menu)")
        wait_for(lambda: encoders() == 1, timeout=90, what="recording again")
        self.assertEqual(read(self.app.file("estado.json")), ON)

        Desktop.click_menu_item("Gravar o microfone", "recording")
        wait_for(lambda: '"microfone": true' in (read(self.app.file("config.json")) or ""),
                 what="config.json rewritten")
        self.app.wait_log("microfone: true")

        Desktop.click_menu_item("Desligar", "recording")
        self.app.wait_log("desligado (desligado pela pessoa)")
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder to stop")
        self.assertEqual(Desktop.wait_menu_layout("off").state, "off", "off: the close item shows")
        Desktop.screenshot("tray-menu-off")
        Desktop.close_menu()

        Desktop.click_menu_item("Fechar o Gravador", "off")
        self.assertEqual(self.app.wait(timeout=60), 0)
        self.assertEqual(encoders(), 0)
        self.assertTrue(self.app.journal().rstrip("\n").endswith("\t(app fechado)"), self.app.journal())
        messages = self.app.log_messages()
        self.assertIn('gravando (microfone: "")', messages)

    def test_killed_program_leaves_no_encoder(self):
        self.start_recording()
        wait_for(lambda: encoders() == 1, timeout=60, what="the encoder")
        wine("taskkill", "/F", "/IM", "gravador-tavu.exe")
        wait_for(lambda: encoders() == 0, timeout=60, what="the encoder killed with its job")


if __name__ == "__main__":
    unittest.main(verbosity=2)
