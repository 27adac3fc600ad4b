"""A moment's link under Wine with the real encoder: what Windows runs when a
page's gravador-tavu: link is clicked, "gravador-tavu.exe --momento <link>"
(the command line the installer registers, which test_installer.py checks),
beside a running copy of the program. The copy must show first the
recording's frame at the link's second, decoded by Debian's ffmpeg; a
stand-in default player must get it; and hostile links must make nothing.

Wine does not show HKCU\\Software\\Classes through HKEY_CLASSES_ROOT, so its
ShellExecute finds no handler for a scheme registered for the user alone,
as the installer registers it: the test runs the registered command line
itself, with the link in place of "%1", as Windows does."""

import datetime
import os
import shutil
import subprocess
import time
import unittest
import urllib.parse

from harness import LAUNCH, PROGRAM, ProgramTest, read, wine, windows_path

PLAYER = os.path.join(os.environ.get("GT_BUILD", ""), "tests", "tools", "gt-browser.exe")
QUIET = '{"avisar_ao_abrir": false, "quadros_por_segundo": 2}'


def link(name, second):
    return f"gravador-tavu:{urllib.parse.quote(name, safe='')}?t={second}"


def make_recording(path, seconds, started):
    """A recording as the program makes them (H.264 without B-frames, a
    keyframe at least every minute, 2 frames per second, Opus sound,
    Matroska), of a picture that changes every frame, last written when it
    ends."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=1280x720:rate=2", "-f", "lavfi", "-i", "sine", "-t", str(seconds),
                    "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-crf", "33",
                    "-force_key_frames", "expr:gte(t,n_forced*60)", "-pix_fmt", "yuv420p",
                    "-c:a", "libopus", "-b:a", "24k", "-ac", "1", "-f", "matroska", path],
                   check=True, timeout=300)
    end = started.timestamp() + seconds
    os.utime(path, (end, end))


def first_frame(path, *before):
    """The checksum of the first frame a player shows, decoded, with the
    container's edit list applied."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-v", "error", *before, "-i", path, "-map", "0:v",
                          "-frames:v", "1", "-f", "framemd5", "-"], capture_output=True, timeout=120, check=True)
    return out.stdout.decode().strip().splitlines()[-1].split(",")[-1].strip()


class Moment(ProgramTest):
    def setUp(self):
        super().setUp()
        self.opened = os.path.join(self.root, "vídeos abertos.txt")
        self.temp = os.path.join(self.root, "Temporários")
        os.makedirs(self.temp)
        self.moments = os.path.join(self.temp, "Gravador Tavu momentos")
        # The stand-in default player: it writes down what it is asked to open.
        wine("reg", "add", r"HKCR\.mp4", "/ve", "/d", "GravadorTeste.Video", "/f", check=True)
        wine("reg", "add", r"HKCR\GravadorTeste.Video\shell\open\command", "/ve", "/d",
             f'"{windows_path(PLAYER)}" "{windows_path(self.opened)}" "%1"', "/f", check=True)
        self.write_state("config.json", QUIET)
        os.makedirs(self.app.recordings, exist_ok=True)
        # Two minutes and ten seconds, begun three minutes ago.
        started = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(minutes=3)
        self.name = f"{self.app.user} {started:%Y-%m-%d %H-%M-%S}.mkv"
        self.recording = os.path.join(self.app.recordings, self.name)
        make_recording(self.recording, 130, started)

    def tearDown(self):
        wine("reg", "delete", r"HKCR\.mp4", "/f")
        wine("reg", "delete", r"HKCR\GravadorTeste.Video", "/f")
        super().tearDown()

    def click(self, *args):
        """The registered command with the link; (exit status, seconds)."""
        begun = time.monotonic()
        status = subprocess.run(["wine", LAUNCH, *self.app.environment(), "--env", "TMP=" + windows_path(self.temp),
                                 "--env", "TEMP=" + windows_path(self.temp), "--", PROGRAM, "--momento", *args],
                                capture_output=True, timeout=120).returncode
        return status, time.monotonic() - begun

    def test_a_link_to_second_100_plays_the_recording_from_its_frame_at_second_100(self):
        self.app.start("--reaberto")
        try:
            self.app.wait_log('gravando (microfone: "")', timeout=120)
        except AssertionError:
            print(self.app.log())
            raise

        status, took = self.click(link(self.name, 100))
        self.assertEqual(status, 0, self.app.log())
        self.assertTrue(self.app.running(), "the running copy goes on")
        copy = os.path.join(self.moments, f"{self.name[:-4]} aos 01-40.mp4")
        self.assertEqual(read(self.opened, "").splitlines(), [windows_path(copy)])
        self.assertEqual(sorted(os.listdir(self.moments)), [os.path.basename(copy)])
        self.assertIn(f"momento aberto: {self.name} a partir de 100 s, em {windows_path(copy)}",
                      self.app.log_messages())
        print(f"\nmoment of a 130 s recording, from the command to the player: {took:.2f} s")

        # The first frame shown is the recording's at second 100; the copy
        # holds the keyframe before it (at 60 s) to start from.
        at_second = first_frame(self.recording, "-ss", "100")
        self.assertEqual(first_frame(copy), at_second)
        self.assertNotEqual(first_frame(copy, "-ignore_editlist", "1"), at_second)
        self.assertNotEqual(first_frame(self.recording, "-ss", "99"), at_second)
        streams = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                  copy], capture_output=True, timeout=60, check=True).stdout.decode().split()
        self.assertEqual(streams, ["h264", "opus"])

    def test_hostile_links_write_one_line_and_make_nothing(self):
        # A real recording outside the folder and a person's own video in it.
        outside = os.path.join(self.root, self.name)
        shutil.copy(self.recording, outside)
        own = os.path.join(self.app.recordings, "Férias 2019.mkv")
        shutil.copy(self.recording, own)
        os.makedirs(os.path.join(self.app.recordings, "sub"))
        shutil.copy(self.recording, os.path.join(self.app.recordings, "sub", self.name))
        quoted = urllib.parse.quote(self.name, safe="")
        hostile = [
            f"gravador-tavu:..%5C{quoted}?t=1",
            f"gravador-tavu:..%2F{quoted}?t=1",
            f"gravador-tavu:..%255C{quoted}?t=1",
            f"gravador-tavu:sub%5C{quoted}?t=1",
            "gravador-tavu:" + urllib.parse.quote(windows_path(outside), safe="") + "?t=1",
            link("Férias 2019.mkv", 1),
            link(self.name[:-4] + ".mp4", 1),
            link(f"{self.app.user} 2020-01-01 09-00-00.mkv", 1),  # no such file
            link(self.name, 131),  # after its end
            link(self.name, 10**30),
            f"gravador-tavu:{quoted}?t=-1",
            f"gravador-tavu:{quoted}?t=1&x=2",
            "gravador-tavu:" + "a" * 5000 + "?t=1",
            "https://exemplo.invalido/",
        ]
        for text in hostile:
            before = len(self.app.log_messages())
            status, _ = self.click(text)
            self.assertEqual(status, 1, text)
            lines = self.app.log_messages()[before:]
            self.assertEqual(len(lines), 1, (text, lines))
            self.assertTrue(lines[0].startswith("link recusado: "), lines[0])
        # Something more on the command line than the link.
        status, _ = self.click(link(self.name, 1), "--relatorio")
        self.assertEqual(status, 1)
        self.assertTrue(self.app.log_messages()[-1].startswith("link recusado: "))
        self.assertFalse(os.path.exists(self.moments))
        self.assertIsNone(read(self.opened))


if __name__ == "__main__":
    unittest.main()
