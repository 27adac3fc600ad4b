#!/usr/bin/env python3
"""Draws the four tray icons of Gravador Tavu as ICO files.

Each ICO holds six square PNG images (16, 24, 32, 48, 64 and 256 px, RGBA,
8 bits per channel), in that order. Every icon is a dark slate-blue disc on a
transparent ground with a symbol in its centre. Edges are smoothed from the
shapes' signed distances, so small sizes stay crisp without supersampling.

Usage: draw_icons.py OUTPUT_FOLDER   (writes recording.ico, paused.ico,
off.ico and neutral.ico). Only the standard library is used.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
DISC = (32, 40, 56)
RED = (229, 57, 53)
LIGHT = (205, 211, 219)
MID_GREY = (150, 156, 166)

DISC_RADIUS = 0.44  # the disc fills 88 % of the width
DOT_RADIUS = 0.20   # the dots are 40 % of the width


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(cx, top, bottom, r):
    """An upright bar with round ends, as a distance from its centre line."""
    def sdf(x, y):
        yy = min(max(y, top), bottom)
        return math.hypot(x - cx, y - yy) - r
    return sdf


def rounded_square_ring(cx, cy, half, corner, stroke):
    """The outline of a square with soft corners, stroke wide."""
    inner = half - corner

    def sdf(x, y):
        qx = abs(x - cx) - inner
        qy = abs(y - cy) - inner
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        inside = min(max(qx, qy), 0.0)
        return abs(outside + inside - corner + stroke / 2) - stroke / 2
    return sdf


def coverage(distance):
    """The share of a pixel that a shape covers, from the distance at its centre."""
    return min(max(0.5 - distance, 0.0), 1.0)


def symbol(kind, s):
    c = s / 2
    if kind == "recording":
        return circle(c, c, DOT_RADIUS * s), RED
    if kind == "neutral":
        return circle(c, c, DOT_RADIUS * s), MID_GREY
    if kind == "paused":
        r = 0.055 * s
        top, bottom = c - 0.18 * s + r, c + 0.18 * s - r
        left = capsule(c - 0.09 * s, top, bottom, r)
        right = capsule(c + 0.09 * s, top, bottom, r)
        return (lambda x, y: min(left(x, y), right(x, y))), LIGHT
    if kind == "off":
        stroke = max(0.07 * s, 1.5)
        return rounded_square_ring(c, c, 0.20 * s, 0.07 * s, stroke), LIGHT
    raise ValueError(kind)


def draw(kind, s):
    disc = circle(s / 2, s / 2, DISC_RADIUS * s)
    mark, colour = symbol(kind, s)
    rows = []
    for py in range(s):
        row = bytearray([0])  # filter type None
        y = py + 0.5
        for px in range(s):
            x = px + 0.5
            a_disc = coverage(disc(x, y))
            a_mark = coverage(mark(x, y))
            rgb = [round(d + (m - d) * a_mark) for d, m in zip(DISC, colour)]
            alpha = round(255 * a_disc)
            if alpha == 0:
                rgb = [0, 0, 0]
            row.extend((*rgb, alpha))
        rows.append(bytes(row))
    return png(s, b"".join(rows))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(s, raw):
    header = struct.pack(">IIBBBBB", s, s, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for s, image in images:
        side = 0 if s >= 256 else s  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return out + data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for kind in ("recording", "paused", "off", "neutral"):
        with open(os.path.join(folder, kind + ".ico"), "wb") as f:
            f.write(ico([(s, draw(kind, s)) for s in SIZES]))


if __name__ == "__main__":
    main()
