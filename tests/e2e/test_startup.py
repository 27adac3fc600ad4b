"""Start-up, the start notice and the orderly close, under Wine."""

import datetime
import os
import subprocess
import time
import unittest

from harness import CAPTION, Desktop, ProgramTest, read, wait_for

NOTICE_END = "Clique em OK para começar a gravar. Em Cancelar, ele fica desligado e você liga depois pelo ícone."
ON = '{\n  "ligado": true\n}'


class StartNotice(ProgramTest):
    def test_first_start_ok_turns_on_and_close_request_ends_in_order(self):
        self.app.start()
        buttons = wait_for(lambda: Desktop.window(), what="start notice")
        self.assertEqual(set(buttons), {"OK", "Cancel"})
        text = Desktop.window_text()
        self.assertIn("Tela: o monitor inteiro", text)
        self.assertIn(self.app.recordings.replace("/", "\\"), text)
        self.assertIn(NOTICE_END, text)
        Desktop.screenshot("start-notice")
        self.assertIsNone(read(self.app.file("estado.json")), "nothing is saved before the answer")
        Desktop.click_button("OK")
        wait_for(lambda: read(self.app.file("estado.json")) == ON, what="estado.json on")
        self.assertTrue(os.path.isdir(self.app.recordings))

        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=40), 0)
        self.assertIn("encerrado pelo sistema", self.app.log_messages())
        lines = self.app.journal().splitlines()
        self.assertRegex(lines[0], r"^\d\d:\d\d:\d\d\t\(app aberto, versão 1\.5\.0\)$")
        self.assertRegex(lines[-1], r"^\d\d:\d\d:\d\d\t\(app fechado pelo sistema\)$")
        self.assertEqual(sum("(app aberto" in line for line in lines), 1)

    def test_cancel_starts_off_with_todays_reminder_day(self):
        self.app.start()
        Desktop.click_button("Cancel")
        state = wait_for(lambda: read(self.app.file("estado.json")), what="estado.json")
        today = datetime.date.today().isoformat()
        self.assertRegex(state, '^{\n  "ligado": false,\n  "lembrete_em": "' + today +
                         '",\n  "desligado_desde": "' + today + r'T\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)"\n}$')
        self.app.wait_log("a pessoa escolheu não gravar agora")

    def test_reopened_shows_no_notice(self):
        self.app.start("--reaberto")
        self.app.wait_log("Gravador Tavu 1.5.0 iniciando")
        time.sleep(3)
        self.assertIsNone(Desktop.window())
        self.assertIsNone(read(self.app.file("estado.json")), "a first start without notice writes nothing")


class SingleInstanceAndFlags(ProgramTest):
    def test_second_copy_ends_at_once_and_writes_nothing(self):
        self.app.start("--reaberto")
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        before = self.app.log()
        files = sorted(os.listdir(self.app.data))
        self.assertEqual(self.app.run(), 0)
        self.assertEqual(self.app.log(), before)
        self.assertEqual(sorted(os.listdir(self.app.data)), files)
        self.assertTrue(self.app.running(), "the first copy goes on")
        # The permission probe answers even while a copy runs.
        self.assertEqual(self.app.run("--checar-permissao"), 0)
        self.assertIsNone(Desktop.window())

    def test_permission_probe_touches_nothing(self):
        self.assertEqual(self.app.run("--checar-permissao"), 0)
        self.assertFalse(os.path.exists(self.app.local))


class BrokenFiles(ProgramTest):
    def test_unreadable_control_file_is_rewritten_as_off(self):
        self.write_state("estado.json", b'{"ligado": "sim", \xff')
        self.app.start("--reaberto")
        self.app.wait_log("estado.json ilegível, começando desligado")
        state = read(self.app.file("estado.json"))
        self.assertRegex(state, '^{\n  "ligado": false,\n(  "lembrete_em": "[0-9-]+",\n)?  "desligado_desde": "')
        # Off, and someone is at the computer: the daily reminder comes, and
        # its yes turns recording on.
        subprocess.run(["xdotool", "mousemove", "600", "300"], check=True)
        self.app.wait_log("lembrete do dia: gravador desligado")
        text = wait_for(Desktop.window_text, what="the reminder")
        self.assertIn("O Gravador Tavu está desligado desde ", text)
        self.assertIn("Quer ligar agora?", text)
        Desktop.screenshot("daily-reminder")
        Desktop.click_button("&Yes")
        self.app.wait_log("ligado (pelo lembrete do dia)")
        wait_for(lambda: read(self.app.file("estado.json")).startswith('{\n  "ligado": true'), what="on")

    def test_broken_settings_are_logged_and_left_alone(self):
        self.write_state("config.json", '{"quadros_por_segundo": "dois"}')
        self.app.start()
        wait_for(lambda: Desktop.window(), what="start notice")  # the defaults show the notice
        messages = self.app.log_messages()
        self.assertTrue(any(m.startswith("config.json inválido, usando o padrão sem regravar: ") for m in messages))
        self.assertEqual(read(self.app.file("config.json")), '{"quadros_por_segundo": "dois"}')

    def test_large_log_is_set_aside(self):
        big = "x" * (2 * 1024 * 1024 + 1)
        self.write_state("gravador.log", big)
        self.app.start("--reaberto")
        self.app.wait_log("Gravador Tavu 1.5.0 iniciando")
        self.assertEqual(os.path.getsize(self.app.file("gravador.log.1")), len(big))
        self.assertRegex(self.app.log(), r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Gravador Tavu 1\.5\.0 iniciando\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
