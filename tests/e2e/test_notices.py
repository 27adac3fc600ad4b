"""The notices on a change of state, as a person sees them on the screen.

They are balloons from the program's own tray icon (Shell_NotifyIconW with
NIF_INFO), which Windows 10 and 11 show as toasts under the program's name
and Wine's desktop shell as a balloon over the notification area. The test
reads them off a screenshot with Debian's tesseract.
"""

import datetime
import os
import re
import subprocess
import time
import unittest

from harness import Desktop, ProgramTest, wait_for

# Where the balloons stand in the 1280x720 virtual desktop: over the
# notification area at the bottom right, its point at our icon.
BALLOON_BOX = (720, 540, 1280, 702)

BODY_PAUSED = "Ele volta a gravar sozinho nessa hora."
BODY_RECORDING = "O Gravador Tavu está gravando a tela."
BODY_OFF = "Para voltar a gravar, use Ligar agora no ícone perto do relógio."


def shown_text(name):
    """The readings of the balloons' corner of the screen now, by OCR, each
    with its white space made single spaces; the screenshot is kept as name."""
    shot = Desktop.screenshot(name)
    left, top, right, bottom = BALLOON_BOX
    readings = []
    # Wine draws the balloon's text small: enlarged in grey it reads, but each
    # enlargement misreads a different accent now and then.
    for i, enlarge in enumerate((["-resize", "300%"], ["-filter", "Lanczos", "-resize", "500%"])):
        crop = f"{shot[:-4]}-canto{i}.png"
        subprocess.run(["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                        "-colorspace", "Gray", *enlarge, crop], check=True, timeout=60)
        r = subprocess.run(["tesseract", crop, "-", "-l", "por", "--psm", "6"], capture_output=True, timeout=120)
        readings.append(" ".join(r.stdout.decode("utf-8", "replace").split()))
    return readings


class Notices(ProgramTest):
    def wait_notice(self, name, title, body, timeout=40):
        """Waits until the notice is on the screen; returns what was read."""
        seen = []

        def shown():
            readings = shown_text(name)
            seen.append(readings)
            return any(title in text and body in text for text in readings)

        try:
            wait_for(shown, timeout=timeout, step=1, what=f"the notice {title!r}")
        except AssertionError:
            raise AssertionError(f"the notice {title!r} / {body!r} was not seen; the screen read: {seen[-3:]}; "
                                 f"the log: {self.app.log_messages()[-12:]}")

    def wait_notice_gone(self, title):
        """A balloon stays some seconds and may cover the menu: the next step
        waits until it has gone, as a person would."""
        wait_for(lambda: not any(title in text for text in shown_text("aviso-sumindo")), timeout=60, step=2,
                 what=f"the notice {title!r} to go")

    def test_pause_turn_on_and_off_each_show_their_notice(self):
        # A person's first start: the start notice, then OK.
        self.app.start()
        Desktop.click_button("OK")
        self.app.wait_log('gravando (microfone: "")', timeout=120)
        # The first status raises nothing.
        time.sleep(3)
        self.assertFalse(any("Voltou a gravar" in text for text in shown_text("aviso-nenhum-ao-abrir")))

        Desktop.click_menu_item("Pausar 15 minutos", "recording")
        self.app.wait_log_prefix("pausado até ")
        until = [m for m in self.app.log_messages() if m.startswith("pausado até ")][-1]
        end = datetime.datetime.strptime(until[len("pausado até "):], "%d/%m %H:%M")
        title = "Pausado até " + (end.strftime("%H:%M") if end.day == datetime.date.today().day
                                  else "amanhã às " + end.strftime("%H:%M"))
        self.wait_notice("aviso-pausado", title, BODY_PAUSED)
        self.wait_notice_gone(title)

        Desktop.click_menu_item("Ligar agora", "paused")
        self.app.wait_log("ligado (pelo menu)")
        self.wait_notice("aviso-voltou", "Voltou a gravar", BODY_RECORDING, timeout=90)
        self.wait_notice_gone("Voltou a gravar")

        Desktop.click_menu_item("Desligar", "recording")
        self.app.wait_log("desligado (desligado pela pessoa)")
        self.wait_notice("aviso-desligado", "Gravação desligada", BODY_OFF)

        self.assertFalse([m for m in self.app.log_messages() if m.startswith("notificação falhou")],
                         self.app.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
