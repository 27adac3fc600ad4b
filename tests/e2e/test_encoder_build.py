"""The encoder the program ships (scripts/build-encoder.sh), as it is
installed beside the program: its version, the components the program's
command lines use, and the manifest and version information Windows reads
from it."""

import os
import re
import struct
import unittest

from harness import BUILD, wine

ENCODER = os.path.join(BUILD, "src", "gravador-tavu-ffmpeg.exe")

# What the program runs, by the listing that names it.
NEEDED = {
    # the desktop (gdigrab, or Desktop Duplication through lavfi) and the
    # microphone
    "devices": {"gdigrab", "dshow", "lavfi"},
    # Desktop Duplication per monitor and the monitors laid out; the
    # recording line's rate and scale
    "filters": {"ddagrab", "hwdownload", "format", "xstack", "fps", "scale", "aresample"},
    "encoders": {"libx264", "libopus", "mjpeg"},
    # the recording's video for the report's pictures; what gdigrab and
    # dshow deliver
    "decoders": {"h264", "bmp", "pcm_s16le", "wrapped_avframe"},
    # recording and cut; the report's pictures; a moment from a link
    "muxers": {"segment", "matroska", "image2", "image2pipe", "mp4"},
    "demuxers": {"matroska"},
}

RT_VERSION = 16
RT_MANIFEST = 24


def names_in(listing):
    """The component names of an FFmpeg -devices, -filters, -encoders,
    -decoders, -muxers or -demuxers listing: on each line that is not its
    legend ("X = ..."), the first word after the column of capital-letter
    and dot flags (the muxers' "E" stands alone, a filter's "T.C" too)."""
    names = set()
    for line in listing.splitlines():
        if not line.startswith(" ") or " = " in line:
            continue
        words = line.split()
        while words and re.fullmatch(r"[A-Z.|]+", words[0]):
            words.pop(0)
        if words and re.fullmatch(r"[a-z0-9_,]+", words[0]):
            names.update(words[0].split(","))
    return names


IMPORTS = 1
RESOURCES = 2


def pe_file(path):
    """(bytes, the RVAs of its data directories, a function from an RVA to
    an offset in the bytes) of a 64-bit PE file."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B, "not a 64-bit PE file"
    directories = [struct.unpack_from("<I", data, optional + 112 + 8 * i)[0] for i in range(3)]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if va <= rva < va + max(size, raw_size):
                return rva - va + raw
        raise AssertionError(f"no section holds {rva:#x}")

    return data, directories, offset


def imports(path):
    """{DLL name in lower case: the names of the functions taken from it} of
    a PE file (imports by ordinal left out)."""
    data, directories, offset = pe_file(path)
    found = {}
    descriptor = offset(directories[IMPORTS])
    while True:
        lookup, _, _, name, thunks = struct.unpack_from("<IIIII", data, descriptor)
        if name == 0:
            return found
        dll = data[offset(name):data.index(b"\0", offset(name))].decode("ascii").lower()
        entry = offset(lookup or thunks)
        while (thunk := struct.unpack_from("<Q", data, entry)[0]) != 0:
            if not thunk >> 63:
                start = offset(thunk & 0x7FFFFFFF) + 2  # after the hint
                found.setdefault(dll, set()).add(data[start:data.index(b"\0", start)].decode("ascii"))
            entry += 8
        descriptor += 20


def resources(path):
    """{(type, id): bytes} of the first language of every resource of a
    PE file (ids only, as the linker writes them for the manifest and the
    version information)."""
    data, directories, offset = pe_file(path)
    if directories[RESOURCES] == 0:
        return {}  # no resources at all (the FFmpeg 4.1 the program shipped before)
    base = offset(directories[RESOURCES])

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, types in entries(0):
        for ident, langs in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(langs & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            found[(kind, ident)] = data[offset(rva):offset(rva) + size]
    return found


class ShippedEncoder(unittest.TestCase):
    def run_encoder(self, *args):
        done = wine(ENCODER, "-hide_banner", *args, timeout=120)
        return (done.stdout + done.stderr).decode("utf-8", "replace")

    def test_version_is_7_1(self):
        first = self.run_encoder("-version").splitlines()[0]
        self.assertRegex(first, r"^ffmpeg version 7\.1(\.\d+)? ")

    def test_it_lists_what_the_program_runs(self):
        for listing, needed in NEEDED.items():
            with self.subTest(listing=listing):
                names = names_in(self.run_encoder("-" + listing))
                self.assertTrue(needed <= names, f"missing from -{listing}: {sorted(needed - names)}")
        protocols = self.run_encoder("-protocols").split()
        for name in ("file", "pipe"):
            self.assertIn(name, protocols)

    def test_the_line_parser_sees_names_and_not_legends(self):
        listing = (" D. = Demuxing supported\n ---\n D  dshow           DirectShow capture\n"
                   "  E  segment         segment\n ... ddagrab           |->V       Grab Windows Desktop\n")
        self.assertEqual(names_in(listing), {"dshow", "segment", "ddagrab"})

    def test_manifest_declares_per_monitor_dpi_awareness(self):
        found = resources(ENCODER)
        manifest = found.get((RT_MANIFEST, 1))
        self.assertIsNotNone(manifest, "no manifest with id 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID)")
        text = manifest.decode("utf-8")
        self.assertRegex(text, r"<dpiAwareness[^>]*>\s*PerMonitorV2\s*</dpiAwareness>")
        self.assertRegex(text, r"<dpiAware[^>]*>\s*true/pm\s*</dpiAware>")
        version = found.get((RT_VERSION, 1))
        self.assertIsNotNone(version, "no version information")
        self.assertIn("gravador-tavu-ffmpeg.exe".encode("utf-16-le"), version)
        self.assertRegex(version.decode("utf-16-le", "replace"), r"FileVersion\W+7\.1")

    def test_its_aligned_blocks_are_its_own(self):
        # FFmpeg's av_malloc, av_realloc and av_free go to _aligned_malloc,
        # _aligned_realloc and _aligned_free; the encoder defines them itself
        # (encoder/aligned_memory_windows.c), so that a frame's packet lands in
        # the pages of the one before. Any of them taken from the C runtime
        # would mean blocks allocated by one and freed by the other.
        taken = imports(ENCODER)
        self.assertIn("malloc", taken.get("msvcrt.dll", set()), "the reading of the imports found no malloc")
        aligned = {name for names in taken.values() for name in names if name.startswith("_aligned_")}
        self.assertEqual(aligned, set())


if __name__ == "__main__":
    unittest.main()
