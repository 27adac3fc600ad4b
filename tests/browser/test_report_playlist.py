"""The native report tool with Debian's ffmpeg, against a recordings folder
where one "recording" is an HLS playlist that names a private local file:
the encoder must read each recording as Matroska, so that playlist gets the
placeholder and the file it names is never opened. The private file is a
named pipe, so that any open of it shows, and whoever opens it is handed a
real picture (which would land in the page).

GT_REPORT_TOOL names the tool."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

TOOL = os.environ.get("GT_REPORT_TOOL", os.path.join(os.path.dirname(__file__), "..", "..", "build", "native", "src",
                                                     "gravador-tavu-relatorio"))
DAY = "2026-03-03"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=60)


class PlaylistNamedAsARecording(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="gt-playlist-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.folder = os.path.join(self.dir, "gravações")
        os.mkdir(self.folder)
        # A real recording beside it: its picture must still come.
        ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x180:rate=5", "-t", "1", "-c:v", "mpeg4",
               os.path.join(self.folder, f"Zé {DAY} 09-10-00.mkv"))
        # The private picture, and the pipe that hands it to whoever opens it.
        self.private = os.path.join(self.dir, "privado.ts")
        ffmpeg("-f", "lavfi", "-i", "color=c=red:size=320x180:rate=5", "-t", "1", "-c:v", "mpeg2video", "-f", "mpegts",
               self.private)
        self.pipe = os.path.join(self.dir, "segredo.ts")
        os.mkfifo(self.pipe)
        with open(os.path.join(self.folder, f"Zé {DAY} 09-00-00.mkv"), "w", encoding="utf-8") as f:
            f.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                    f"#EXTINF:1.0,\n{self.pipe}\n#EXT-X-ENDLIST\n")
        with open(os.path.join(self.folder, f"Zé {DAY} atividade.txt"), "w", encoding="utf-8") as f:
            f.write("09:00:00\tnotepad\tA\n09:20:00\t(app fechado)\n")

    def test_the_playlist_gets_the_placeholder_and_its_file_is_never_opened(self):
        env = dict(os.environ, LOCALAPPDATA=os.path.join(self.dir, "dados"), TMPDIR=self.dir)
        tool = subprocess.Popen([TOOL, DAY, self.folder], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        opened = False
        deadline = time.monotonic() + 120
        while tool.poll() is None and time.monotonic() < deadline:
            try:
                # Succeeds only while a reader has the pipe open.
                fd = os.open(self.pipe, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.01)
                continue
            opened = True
            os.set_blocking(fd, True)
            with open(self.private, "rb") as f:
                try:
                    os.write(fd, f.read())
                except BrokenPipeError:
                    pass
            os.close(fd)
        if tool.poll() is None:
            tool.kill()
        output = tool.communicate()[0].decode("utf-8", "replace")
        self.assertEqual(tool.returncode, 0, output)
        self.assertFalse(opened, "the encoder opened the file that the playlist names")

        with open(os.path.join(self.folder, f"Zé {DAY} relatório.html"), encoding="utf-8") as f:
            page = f.read()
        # One picture, the real recording's; the playlist's placeholder.
        self.assertEqual(len(re.findall(r'<img src="data:image/jpeg;base64,', page)), 1)
        self.assertEqual(page.count("Não foi possível ler esta gravação"), 1)
        self.assertFalse(os.path.exists(os.path.join(self.folder, f"Zé {DAY} relatório.html.novo")))


if __name__ == "__main__":
    unittest.main()
