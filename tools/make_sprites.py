#!/usr/bin/env python3
"""Draws the HUD's small sprites as PNG files (RGBA), so the game ships no painted art.

    python3 tools/make_sprites.py [content/sprites]
"""
import math
import os
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row += bytes(pixel((x + 0.5) / size * 2 - 1, 1 - (y + 0.5) / size * 2))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", raw))
        f.write(chunk(b"IEND", b""))


def coverage(d, edge=0.03):
    """1 inside, 0 outside, smooth across the edge (d: signed distance, negative inside)."""
    return max(0.0, min(1.0, 0.5 - d / edge))


def coin(x, y):
    r = math.hypot(x, y)
    a = coverage(r - 0.95)
    if r < 0.72:
        shade = 1.0 - 0.25 * (y < -0.1 and r > 0.45)  # a little depth on the lower inner ring
        base = (255, 214, 40)
    else:
        shade = 1.0
        base = (214, 150, 20)  # the rim
    # a bright glint toward the top left
    glint = max(0.0, 1.0 - math.hypot(x + 0.35, y - 0.4) / 0.22)
    rgb = [min(255, int(c * shade + 120 * glint)) for c in base]
    return rgb + [int(255 * a)]


def hand(x, y):
    # a round fingertip on a short palm: the tutorial's pointing hand
    tip = math.hypot(x, y - 0.45) - 0.22
    finger = max(abs(x) - 0.22, abs(y - 0.1) - 0.35)
    palm = math.hypot(x * 0.8, (y + 0.45) * 1.0) - 0.5
    d = min(tip, finger, palm)
    a = coverage(d)
    outline = coverage(d + 0.06)
    if outline > 0.5:
        return [255, 224, 196, int(255 * a)]
    return [90, 60, 40, int(255 * a)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sprites")
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "coin.png"), 64, coin)
    png(os.path.join(folder, "hand.png"), 64, hand)
    print("wrote coin.png and hand.png to", folder)


if __name__ == "__main__":
    main()
