"""The Windows installer under Wine: install, start, update and remove.

These tests run in a Wine prefix of their own whose user is named with
accented letters and spaces, so that the installer's folders (the local
programs folder, the Start menu, the profile) and the program's own
(application data, recordings) are the ones such a user gets. Wine names the
profile after the Linux user (USER), so every Wine call of this module sets
it. `wineboot` plays a new logon: it starts what the user's Run key names.
"""

import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from harness import BUILD, PROGRAM, Desktop, read, wait_for, wine, wine_processes, windows_path

SETUP = os.path.join(BUILD, "installer", "GravadorTavu-1.5.0-setup.exe")
USER = "José Tavu Gonçalves"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\GravadorTavu"
MOMENT_KEY = r"HKCU\Software\Classes\gravador-tavu"
QUIET = {"avisar_ao_abrir": False, "quadros_por_segundo": 2}
ON = '{\n  "ligado": true\n}'

work = None
old_environment = {}


def setUpModule():
    global work
    if not os.path.isfile(SETUP):
        raise AssertionError(f"no installer at {SETUP}: the Windows build makes it when makensis is installed "
                             "(scripts/setup.sh installs the nsis package)")
    work = tempfile.mkdtemp(prefix="gravador instalador ")
    for name, value in {"WINEPREFIX": os.path.join(work, "wine"), "USER": USER, "LOGNAME": USER}.items():
        old_environment[name] = os.environ.get(name)
        os.environ[name] = value
    subprocess.run(["wineboot", "-i"], capture_output=True, timeout=300)
    for key, name, value in [(r"HKCU\Software\Wine\Explorer", "Desktop", "shell"),
                             (r"HKCU\Software\Wine\Explorer\Desktops", "shell", "1280x720")]:
        wine("reg", "add", key, "/v", name, "/d", value, "/f", check=True)
    # A second drive for a recordings folder away from the profile.
    os.makedirs(os.path.join(work, "disco D"))
    os.symlink(os.path.join(work, "disco D"), os.path.join(work, "wine", "dosdevices", "d:"))
    quiet("cmd", "/c", "exit")  # the virtual desktop up before the first test


def tearDownModule():
    subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)
    for name, value in old_environment.items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    shutil.rmtree(work, ignore_errors=True)


class User:
    """The prefix's user: where Windows puts their things, in Linux and
    Windows spelling."""

    def __init__(self):
        self.windows_profile = "C:\\users\\" + USER
        self.profile = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", USER)
        self.local = os.path.join(self.profile, "AppData", "Local")
        self.programs = os.path.join(self.local, "Programs", "Gravador Tavu")
        self.windows_programs = self.windows_profile + r"\AppData\Local\Programs\Gravador Tavu"
        self.data = os.path.join(self.local, "GravadorTavu")
        self.recordings = os.path.join(self.profile, "Gravador Tavu")
        self.shortcut = os.path.join(self.profile, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                     "Programs", "Gravador Tavu.lnk")

    def file(self, name):
        return os.path.join(self.data, name)

    def log_messages(self):
        return [line[20:] for line in (read(self.file("gravador.log"), "")).splitlines()]

    def wait_log_count(self, message, count, timeout=120):
        wait_for(lambda: self.log_messages().count(message) >= count, timeout,
                 what=f"{count} log lines {message!r}")

    def journal(self, folder):
        day = time.strftime("%Y-%m-%d")
        return read(os.path.join(folder, f"{USER} {day} atividade.txt"), "")


def registry(key):
    """The values of a registry key as {name: value} (its default value as
    ""), not those of its subkeys, or None without the key."""
    out = os.path.join(work, "export.reg")
    if os.path.exists(out):
        os.remove(out)
    if wine("reg", "export", key, windows_path(out), "/y").returncode != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as f:
        text = f.read().decode("utf-16")
    values = {}
    sections = 0
    for line in text.splitlines():
        if line.startswith("["):
            sections += 1  # the key itself comes first, its subkeys after it
            continue
        m = re.match(r'^(?:@|"((?:[^"\\]|\\.)*)")=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$', line)
        if m and sections == 1:
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s)
            values[unescape(m[1] or "")] = unescape(m[2]) if m[2] is not None else int(m[3], 16)
    return values


def processes(name):
    """Windows paths of the running processes of this prefix whose program
    is `name`."""
    return [program for _, program in wine_processes(name)]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def quiet(*command, timeout=180):
    """Runs a Windows program to its end; returns its exit status. Its output
    is not collected: the program it may start would hold the pipe open."""
    return subprocess.run(["wine", *command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=timeout).returncode


def uninstaller_title():
    """The uninstaller's window title: its standard pages add a space."""
    for title in ("Desinstalação do Gravador Tavu", "Desinstalação do Gravador Tavu "):
        if Desktop.window(title) is not None:
            return title
    return None


def press(title, button, timeout=60):
    """Clicks the button until it is gone (the next page or the window's
    end): a click that comes while the page is still being set up is lost."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        buttons = Desktop.window(title)
        if buttons is None or button not in buttons:
            return
        Desktop.click(*buttons[button])
        try:
            wait_for(lambda: button not in (Desktop.window(title) or {}), 5, what=button)
            return
        except AssertionError:
            pass  # clicked again
    raise AssertionError(f"{button!r} did not take")


def install(*args):
    """Runs the installer silently to its end; returns its exit status."""
    return quiet(SETUP, "/S", *args)


def logon():
    """What Wine does at a new logon: starts what the Run key names."""
    quiet("wineboot")


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.user = User()
        self.started = []
        self.other_folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Programas", "GravadorTavu")

    def tearDown(self):
        if processes("gravador-tavu.exe"):
            Desktop.screenshot(f"{self.id()}-left-running")
        # Leave nothing running and nothing installed for the next test.
        for p in self.started:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=30)
        for name in ("gravador-tavu.exe", "Un.exe"):
            wine("taskkill", "/F", "/IM", name)
            wait_for(lambda: not processes(name.lower()), 30, what=f"no {name} left")
        wine("reg", "delete", RUN_KEY, "/v", "Gravador Tavu", "/f")
        wine("reg", "delete", UNINSTALL_KEY, "/f")
        wine("reg", "delete", MOMENT_KEY, "/f")
        for path in (self.user.shortcut,):
            if os.path.exists(path):
                os.remove(path)
        for folder in (self.user.programs, self.other_folder, self.user.data, self.user.recordings,
                       os.path.join(work, "disco D", "Gravações")):
            shutil.rmtree(folder, ignore_errors=True)

    # Helpers

    def uninstall(self, *args):
        """The uninstaller as Windows runs it: it copies itself away (Un.exe),
        starts that copy and ends at once. Waits for the copy to end."""
        for _ in range(2):
            # Seen once in a loaded run: the launcher (NSIS's code, before any
            # of ours runs) ended with 2 without starting its copy.
            status = quiet(os.path.join(self.user.programs, "desinstalar.exe"), *args)
            if status == 0:
                break
            print(f"the uninstaller's launcher ended with {status}: once more", file=sys.stderr)
        self.assertEqual(status, 0)
        wait_for(lambda: not processes("un.exe"), 120, step=1, what="the uninstaller to end")

    def prepare(self, folder=None, estado=ON):
        """Settings, state and earlier recordings as a user who already used
        the program has them. Returns {path: digest} of what must survive."""
        os.makedirs(self.user.data, exist_ok=True)
        config = dict(QUIET, pasta=folder) if folder else dict(QUIET)
        with open(self.user.file("config.json"), "w", encoding="utf-8") as f:
            json.dump(config, f, ensure_ascii=False)
        with open(self.user.file("estado.json"), "w") as f:
            f.write(estado)
        recordings = self.recordings_folder(folder)
        os.makedirs(recordings, exist_ok=True)
        kept = [self.user.file("config.json")]
        for name in ("José Tavu 2024-05-01 09-00-00.mkv", "José Tavu 2024-05-01 09-15-00.mkv",
                     "José Tavu 2024-05-01 atividade.txt"):
            path = os.path.join(recordings, name)
            with open(path, "wb") as f:
                f.write(os.urandom(4096))
            kept.append(path)
        return {path: digest(path) for path in kept}

    def recordings_folder(self, folder=None):
        if folder is None:
            return self.user.recordings
        assert folder.startswith("D:\\")
        return os.path.join(work, "disco D", *folder[3:].split("\\"))

    def assert_kept(self, kept):
        for path, value in kept.items():
            self.assertTrue(os.path.exists(path), f"{path} is gone")
            self.assertEqual(digest(path), value, f"{path} changed")

    def assert_installed(self):
        for name in ("gravador-tavu.exe", "gravador-tavu-ffmpeg.exe", "desinstalar.exe", "codificador.txt"):
            self.assertTrue(os.path.isfile(os.path.join(self.user.programs, name)), name)
        # The encoder's licenses, one text per source package, named with its
        # version, and what it was built from.
        licenses = sorted(os.listdir(os.path.join(self.user.programs, "licencas")))
        self.assertEqual([re.sub(r"-\d.*", "", n) for n in licenses], ["ffmpeg", "opus", "x264"])
        for name in licenses:
            self.assertIn(name[:-len(".txt")].split("-", 1)[1], read(os.path.join(self.user.programs, "codificador.txt")))
        self.assertIn("GNU GENERAL PUBLIC LICENSE", read(os.path.join(self.user.programs, "licencas", licenses[0])))
        # The program is the one just built, not a file left from before.
        self.assertEqual(digest(os.path.join(self.user.programs, "gravador-tavu.exe")), digest(PROGRAM))
        program = self.user.windows_programs + "\\gravador-tavu.exe"
        self.assertEqual(registry(RUN_KEY).get("Gravador Tavu"), f'"{program}"')
        self.assertTrue(os.path.isfile(self.user.shortcut))
        entry = registry(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayName"], "Gravador Tavu")
        self.assertEqual(entry["DisplayVersion"], "1.5.0")
        self.assertEqual(entry["InstallLocation"], self.user.windows_programs)
        self.assertEqual(entry["UninstallString"], f'"{self.user.windows_programs}\\desinstalar.exe"')
        self.assertEqual(entry["QuietUninstallString"], f'"{self.user.windows_programs}\\desinstalar.exe" /S')
        # The pages' gravador-tavu: links start the program with the link,
        # for this user only.
        scheme = registry(MOMENT_KEY)
        self.assertEqual(scheme.get("URL Protocol"), "")
        self.assertTrue(scheme.get("", "").startswith("URL:"), scheme)
        self.assertEqual(registry(MOMENT_KEY + r"\shell\open\command"), {"": f'"{program}" --momento "%1"'})
        self.assertIsNone(registry(r"HKLM\Software\Classes\gravador-tavu"))

    def assert_removed(self):
        self.assertFalse(os.path.exists(self.user.programs))
        self.assertNotIn("Gravador Tavu", registry(RUN_KEY) or {})
        self.assertIsNone(registry(UNINSTALL_KEY))
        self.assertIsNone(registry(MOMENT_KEY))
        self.assertFalse(os.path.exists(self.user.shortcut))

    def running_installed(self):
        """The program runs, and it is the installed copy."""
        return processes("gravador-tavu.exe") == [self.user.windows_programs + "\\gravador-tavu.exe"]

    def wait_recording(self, count=1):
        wait_for(self.running_installed, 60, what="the installed program running")
        self.user.wait_log_count('gravando (microfone: "")', count)


class Install(InstallerTest):
    def test_silent_install_starts_the_program_asks_consent_and_opens_at_logon(self):
        self.assertEqual(install(), 0)
        self.assert_installed()
        self.assertIn(USER, self.user.windows_programs)
        # A first start: the program asks before it records anything.
        wait_for(self.running_installed, 60, what="the installed program running")
        text = wait_for(Desktop.window_text, 60, what="the start notice")
        self.assertIn(self.user.windows_profile + "\\Gravador Tavu", text)
        press(harness.CAPTION, "OK")
        self.user.wait_log_count('gravando (microfone: "")', 1)
        self.assertEqual(read(self.user.file("estado.json")), ON)
        self.assertTrue(os.path.isdir(self.user.recordings))

        # The user logs off (the program closes in order) and on again.
        wine("taskkill", "/IM", "gravador-tavu.exe")
        wait_for(lambda: not processes("gravador-tavu.exe"), 60, what="the orderly close")
        self.assertIn("(app fechado pelo sistema)", self.user.journal(self.user.recordings))
        logon()
        wait_for(self.running_installed, 60, what="the program opened at logon")
        self.user.wait_log_count("Gravador Tavu 1.5.0 iniciando", 2)

    def test_installing_twice_leaves_one_working_installation(self):
        kept = self.prepare()
        self.assertEqual(install("/NAOINICIAR"), 0)
        self.assertEqual(processes("gravador-tavu.exe"), [], "/NAOINICIAR leaves the start to the next logon")
        self.assertEqual(install(), 0)
        self.assert_installed()
        self.wait_recording()
        self.assert_kept(kept)

    def test_installing_into_another_folder_leaves_no_copy_behind(self):
        self.assertEqual(install("/NAOINICIAR"), 0)
        other = "C:\\Programas\\GravadorTavu"  # /D= takes no quotes, so no space
        self.assertEqual(install("/NAOINICIAR", "/D=" + other), 0)
        self.assertFalse(os.path.exists(self.user.programs), "the earlier copy is removed")
        self.assertTrue(os.path.isfile(os.path.join(self.other_folder, "gravador-tavu.exe")))
        self.assertEqual(registry(RUN_KEY)["Gravador Tavu"], f'"{other}\\gravador-tavu.exe"')
        self.assertEqual(registry(UNINSTALL_KEY)["InstallLocation"], other)
        # The next update goes where the program now is.
        self.assertEqual(install("/NAOINICIAR"), 0)
        self.assertFalse(os.path.exists(self.user.programs))
        self.assertEqual(registry(RUN_KEY)["Gravador Tavu"], f'"{other}\\gravador-tavu.exe"')
        self.assertEqual(quiet(os.path.join(self.other_folder, "desinstalar.exe"), "/S"), 0)
        wait_for(lambda: not processes("un.exe") and not os.path.exists(self.other_folder), 120, step=1,
                 what="the uninstaller to end")
        self.assertNotIn("Gravador Tavu", registry(RUN_KEY) or {})

    def test_a_second_installer_while_one_is_open_ends_with_a_message(self):
        title = "Instalação do Gravador Tavu 1.5.0"
        first = subprocess.Popen(["wine", SETUP], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(first)
        buttons = wait_for(lambda: Desktop.window(title), 60, what="the installer")
        self.assertIn("&Próximo >", buttons)
        Desktop.screenshot("instalador")
        second = subprocess.Popen(["wine", SETUP], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(second)
        # Its message comes on top of the first installer, with the same title.
        wait_for(lambda: "já está aberta" in (Desktop.window_text(title) or ""), 60, what="the second's message")
        self.assertIn("A instalação ou a desinstalação do Gravador Tavu já está aberta. Termine-a antes de começar "
                      "outra.", Desktop.window_text(title))
        press(title, "OK")
        self.assertEqual(second.wait(timeout=60), 2)
        self.assertEqual(install(), 2, "a silent one ends too")
        self.assertFalse(os.path.exists(self.user.programs))
        self.assertIsNone(first.poll(), "the first goes on")
        first.kill()
        first.wait(timeout=30)
        self.assertEqual(install(), 0, "once the first is gone, it installs")
        self.assert_installed()


class UpdateAndRemove(InstallerTest):
    def test_update_over_a_running_copy_closes_it_in_order_and_keeps_everything(self):
        for folder in (None, "D:\\Gravações"):  # in the profile; on another drive
            with self.subTest(folder=folder):
                kept = self.prepare(folder)
                recordings = self.recordings_folder(folder)
                self.assertEqual(install(), 0)
                self.wait_recording()
                wait_for(lambda: len(glob.glob(os.path.join(recordings, "*.mkv"))) > 2, 60,
                         what="the program's own recording")
                time.sleep(5)  # some seconds of video in it

                self.assertEqual(install(), 0)
                self.assert_installed()
                # Closed in order (a killed program writes no closing line),
                # and back without the start notice, recording again.
                self.assertIn("(app fechado pelo sistema)", self.user.journal(recordings))
                self.assertIn("encerrado pelo sistema", self.user.log_messages())
                self.wait_recording(count=2)
                self.assertIsNone(Desktop.window(), "no start notice after an update")
                self.assertEqual(read(self.user.file("estado.json")), ON)
                self.assert_kept(kept)
                # The recording that was under way when the update came is whole.
                own = sorted(set(glob.glob(os.path.join(recordings, "*.mkv"))) - set(kept))
                self.assertGreaterEqual(len(own), 1)
                r = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    own[0]], capture_output=True, timeout=60, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertGreater(float(r.stdout.strip()), 2.0)

                self.uninstall("/S")
                self.assert_removed()
                self.assert_kept(kept)
                shutil.rmtree(self.user.data)

    def test_uninstall_while_running_closes_in_order_removes_the_program_and_keeps_the_data(self):
        kept = self.prepare()
        self.assertEqual(install(), 0)
        self.wait_recording()
        # As a person does it: the uninstaller's pages say what stays.
        self.assertEqual(quiet(os.path.join(self.user.programs, "desinstalar.exe")), 0)
        title = wait_for(uninstaller_title, 60, what="the uninstaller")
        self.assertIn("As gravações, os diários e as configurações NÃO serão apagados.", Desktop.window_text(title))
        Desktop.screenshot("desinstalador")
        press(title, "&Desinstalar")
        # Its last page (its text is drawn by controls the probe cannot
        # read; the screenshot shows it).
        # The title as the page was seen: asked again, a busy machine's probe
        # may not answer in time.
        def last_page():
            t = uninstaller_title()
            return t if t is not None and "&Concluir" in (Desktop.window(t) or {}) else None
        title = wait_for(last_page, 120, what="the last page")
        self.assertEqual(processes("gravador-tavu.exe"), [])
        Desktop.screenshot("desinstalador-fim")
        press(title, "&Concluir")
        wait_for(lambda: not processes("un.exe"), 60, what="the uninstaller to end")
        wait_for(lambda: not os.path.exists(self.user.programs), 60, what="the program folder gone")
        self.assert_removed()
        self.assertIn("(app fechado pelo sistema)", self.user.journal(self.user.recordings))
        self.assert_kept(kept)
        for name in ("estado.json", "gravador.log"):
            self.assertTrue(os.path.isfile(self.user.file(name)), name)
        # No more start at logon.
        logon()
        time.sleep(5)
        self.assertEqual(processes("gravador-tavu.exe"), [])

    def test_a_copy_that_cannot_close_is_left_running_and_nothing_changes(self):
        # A copy waiting for the answer to its start notice has no window to
        # ask to close yet: neither an update nor an uninstall may go on.
        self.assertEqual(install("/NAOINICIAR"), 0)
        before = digest(os.path.join(self.user.programs, "gravador-tavu.exe"))
        copy = subprocess.Popen(["wine", self.user.windows_programs + "\\gravador-tavu.exe"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started.append(copy)
        wait_for(Desktop.window, 60, what="the start notice")
        self.assertEqual(install(), 2)
        self.uninstall("/S")
        self.assertEqual(digest(os.path.join(self.user.programs, "gravador-tavu.exe")), before)
        self.assert_installed()
        self.assertIsNotNone(Desktop.window(), "the notice is still waiting for the person")
        self.assertIsNone(copy.poll())

        press(harness.CAPTION, "OK")
        self.wait_recording()
        self.assertEqual(install(), 0)
        self.wait_recording(count=2)
        self.assertTrue(os.path.isdir(self.user.recordings))


if __name__ == "__main__":
    unittest.main(verbosity=2)
