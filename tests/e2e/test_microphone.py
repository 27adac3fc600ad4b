"""The microphone with the FFmpeg 4.1 that we ship, under Wine.

A PulseAudio of the test's own with a null source gives the encoder's
DirectShow listing an audio device. Wine cannot capture from it, so the
encoder fails at once: the whole path up to the capture is real, and the
program falls back to recording the screen alone.
"""

import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import ProgramTest, read, wait_for, xdotool

# The null source as Wine's DirectShow names it (its alternative name).
NULL_SOURCE = "@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\Null Input"


class PulseAudio:
    """A PulseAudio server with a null source, on a socket in a folder of its
    own; nothing of the machine's setup is used, and stop() leaves nothing
    running."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="gravador-pulse-")
        self.socket = os.path.join(self.dir, "pulse", "native")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, HOME=self.dir, PULSE_RUNTIME_PATH=os.path.join(self.dir, "pulse"))
        self.log = open(os.path.join(self.dir, "pulseaudio.log"), "wb")
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=false",
             "--log-target=stderr", "--load=module-native-protocol-unix auth-anonymous=1",
             "--load=module-null-source source_name=microfone_de_teste"],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        try:
            wait_for(lambda: os.path.exists(self.socket) or self.proc.poll() is not None, timeout=30,
                     what="PulseAudio's socket")
            if self.proc.poll() is not None:
                raise AssertionError("PulseAudio did not start: " + read(self.log.name, ""))
        except BaseException:
            self.stop()
            raise

    def server(self):
        return "unix:" + self.socket

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class PulseAudioTest(ProgramTest):
    """A program test with a PulseAudio of its own (self.pulse)."""

    def setUp(self):
        super().setUp()
        self.pulse = PulseAudio()
        self.addCleanup(self.pulse.stop)
        # The program and the encoders it starts reach the server through this.
        os.environ["PULSE_SERVER"] = self.pulse.server()
        self.addCleanup(os.environ.pop, "PULSE_SERVER", None)


class Microphone(PulseAudioTest):

    def test_device_found_encoder_fails_and_recording_goes_on_without_it(self):
        self.write_state("config.json", json.dumps({"microfone": True, "avisar_ao_abrir": False,
                                                    "quadros_por_segundo": 2}))
        # Someone is at the computer: it does not count as idle.
        xdotool("mousemove", 640, 300)
        xdotool("mousemove", 600, 320)
        self.app.start()
        # The real listing names the null source first after its audio
        # header; it is taken by its alternative name (the log escapes the
        # backslash).
        device_line = 'gravando (microfone: "' + NULL_SOURCE.replace("\\", "\\\\") + '")'
        self.app.wait_log(device_line, timeout=180)
        wait_for(lambda: self.app.log_messages().count('gravando (microfone: "")') >= 1, timeout=180,
                 what="the fallback to video only")
        messages = self.app.log_messages()
        fallback = messages.index('gravando (microfone: "")')
        tries = [m for m in messages[:fallback] if m == device_line]
        failures = [m for m in messages[:fallback] if m.startswith("gravação parou: exit status ")]
        self.assertEqual(len(tries), 2, messages)
        self.assertEqual(len(failures), 2, messages)
        self.assertNotIn("nenhum microfone encontrado", messages)
        # The encoder's own words on why it could not capture.
        self.assertTrue(any("audio only" in m or "I/O error" in m for m in failures), failures)

        # Recording goes on: a video file that grows, without sound.
        mkv = wait_for(lambda: glob.glob(os.path.join(self.app.recordings, "*.mkv")), timeout=120,
                       what="a recording")[0]
        size = os.path.getsize(mkv)
        wait_for(lambda: os.path.getsize(mkv) > size, timeout=120, step=1, what="the recording to grow")
        journal = self.app.journal()
        self.assertIn("\t(a gravação falhou, tentando de novo)\n", journal)

        self.app.close_request()
        self.assertEqual(self.app.wait(timeout=60), 0)
        streams = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "json", mkv],
                                 capture_output=True, timeout=60)
        kinds = [s.get("codec_type") for s in json.loads(streams.stdout or b"{}").get("streams", [])]
        self.assertEqual(kinds, ["video"])
        self.assertTrue(self.app.journal().rstrip("\n").endswith("\t(app fechado pelo sistema)"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
