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


def capsule(x, y, ax, ay, bx, by, r):
    """Signed distance to a capsule from (ax, ay) to (bx, by) of radius r."""
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


SKIN = (255, 214, 172)
SKIN_SHADE = (232, 178, 134)
OUTLINE = (70, 40, 28)
CUFF = (52, 110, 200)


def hand(x, y):
    """The tutorial's pointing hand: the index finger straight up (its tip near the top edge, at
    (0, 0.92)), the other fingers folded into the palm, the thumb along its left side and a
    sleeve cuff at the wrist. Dark outline, so it reads over the board and over the HUD."""
    finger = capsule(x, y, -0.04, -0.05, -0.04, 0.74, 0.17)
    palm = rounded_box(x, y, 0.08, -0.3, 0.38, 0.3, 0.16)
    knuckles = min(math.hypot(x - k, y + 0.02) - 0.13 for k in (0.18, 0.34))
    thumb = capsule(x, y, -0.36, -0.42, -0.44, -0.08, 0.13)
    skin = min(finger, palm, knuckles, thumb)
    cuff = rounded_box(x, y, 0.06, -0.77, 0.36, 0.16, 0.05)
    body = min(skin, cuff)
    a = coverage(body - 0.05)  # the outline is drawn outside the shapes
    if body > 0.0:
        return list(OUTLINE) + [int(255 * a)]
    if cuff <= 0.0 and cuff < skin:
        # the cuff in front of the wrist, with its own thin outline and a light band
        if cuff > -0.04:
            return list(OUTLINE) + [255]
        band = 1.15 if -0.72 < y < -0.66 else 1.0
        return [min(255, int(c * band)) for c in CUFF] + [255]
    # creases between the finger, the folded fingers and the thumb
    crease = min(abs(finger) if palm < 0 else 9, abs(thumb) if palm < 0 or finger < 0 else 9,
                 abs(knuckles) if palm < 0 and y < 0.1 else 9)
    if crease < 0.025:
        return list(OUTLINE) + [255]
    # a little shade on the right-hand side, a highlight along the finger
    shade = max(0.0, min(1.0, (x - 0.1) * 1.6))
    rgb = [int(s * (1 - shade) + d * shade) for s, d in zip(SKIN, SKIN_SHADE)]
    if finger < 0 and abs(x + 0.1) < 0.04 and 0.0 < y < 0.7:
        rgb = [min(255, c + 22) for c in rgb]
    return rgb + [255]


def tap_ring(x, y):
    """The ring a tap sends out around the fingertip."""
    r = math.hypot(x, y)
    d = abs(r - 0.78) - 0.09
    return [255, 255, 255, int(235 * coverage(d))]


# The title picture of the splash screen: a keep between two towers with pointed roofs on a hill, in a
# badge with a gold rim. Drawn larger than the HUD's sprites, so its edges are thinner.
TITLE_EDGE = 0.008


def box(x, y, cx, cy, hw, hh):
    """Signed distance to an axis-aligned box centred on (cx, cy) with half sizes hw, hh."""
    qx, qy = abs(x - cx) - hw, abs(y - cy) - hh
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)


def roof(x, y, cx, base, apex, hw):
    """A pointed roof: the triangle on (cx +- hw, base) up to (cx, apex)."""
    h = apex - base
    side = (abs(x - cx) * h + (y - base) * hw - hw * h) / math.hypot(h, hw)
    return max(base - y, side)


def merlons(x, y, left, right, top, count, height=0.09):
    """`count` battlements standing on the line y = top between left and right."""
    step = (right - left) / count
    i = min(count - 1, max(0, int((x - left) / step)))
    return box(x, y, left + step * (i + 0.5), top + height / 2, step * 0.3, height / 2)


def mix(a, b, t):
    return [int(p + (q - p) * t) for p, q in zip(a, b)]


def title(x, y):
    r = math.hypot(x, y)
    if r > 0.97:
        return [0, 0, 0, 0]
    alpha = int(255 * coverage(r - 0.96, TITLE_EDGE))
    # night sky, lighter toward the horizon, with a moon and a few stars
    rgb = mix((24, 30, 78), (86, 118, 178), max(0.0, min(1.0, (0.9 - y) / 1.4)))
    moon = max(math.hypot(x + 0.32, y - 0.64) - 0.12, -(math.hypot(x + 0.27, y - 0.68) - 0.1))
    if moon < 0:
        rgb = [246, 236, 190]
    for sx, sy in ((0.55, 0.55), (0.3, 0.72), (-0.62, 0.42), (0.72, 0.25), (-0.75, 0.15), (0.12, 0.78)):
        if math.hypot(x - sx, y - sy) < 0.018:
            rgb = [255, 250, 220]
    hill = y - (-0.5 + 0.07 * math.cos(x * 2.2))
    if hill < 0:
        rgb = mix((78, 150, 64), (44, 100, 44), min(1.0, -hill / 0.5))
    # the keep: a tall middle tower between two lower ones, joined by a wall
    middle = min(box(x, y, 0.0, -0.12, 0.19, 0.44), merlons(x, y, -0.19, 0.19, 0.32, 3))
    wall = min(box(x, y, 0.0, -0.36, 0.42, 0.17), merlons(x, y, -0.42, 0.42, -0.19, 7, 0.07))
    sides = min(box(x, y, -0.4, -0.22, 0.12, 0.3), box(x, y, 0.4, -0.22, 0.12, 0.3))
    stone = min(middle, wall, sides)
    roofs = min(roof(x, y, -0.4, 0.08, 0.42, 0.17), roof(x, y, 0.4, 0.08, 0.42, 0.17))
    pole = box(x, y, 0.0, 0.55, 0.012, 0.16)
    flag = roof(y, x, 0.63, 0.012, 0.26, 0.07)  # a pennant pointing right
    body = min(stone, roofs, pole)
    if body < TITLE_EDGE * 2.5:
        rgb = [40, 36, 58]  # the outline
    if stone < 0:
        rgb = [196, 194, 206] if x < 0.05 else [162, 160, 180]
        joints = (abs(((y + 1.0) / 0.09) % 1.0 - 0.5) > 0.44) and stone < -0.02
        if joints:
            rgb = mix(rgb, (110, 108, 128), 0.6)
    if roofs < 0:
        rgb = [206, 62, 52] if x < -0.4 or 0 < x < 0.4 else [164, 44, 40]
    door = min(box(x, y, 0.0, -0.45, 0.075, 0.08), math.hypot(x, y + 0.37) - 0.075)
    windows = min(box(x, y, 0.0, 0.08, 0.035, 0.07), box(x, y, -0.4, -0.08, 0.03, 0.06), box(x, y, 0.4, -0.08, 0.03, 0.06))
    if min(door, windows) < 0:
        rgb = [250, 206, 96] if windows < 0 else [92, 56, 30]  # lit windows, a wooden door
    if pole < 0:
        rgb = [60, 50, 40]
    if flag < 0:
        rgb = [250, 196, 40]
    # the gold rim
    if r > 0.87:
        rgb = [232, 178, 44] if r < 0.93 else [150, 104, 20]
    elif r > 0.86:
        rgb = [150, 104, 20]
    return rgb + [alpha]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sprites")
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "coin.png"), 64, coin)
    png(os.path.join(folder, "hand.png"), 128, hand)
    png(os.path.join(folder, "tap_ring.png"), 128, tap_ring)
    png(os.path.join(folder, "title.png"), 512, title)
    print("wrote coin.png, hand.png, tap_ring.png and title.png to", folder)


if __name__ == "__main__":
    main()
