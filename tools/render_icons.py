#!/usr/bin/env python3
"""Renders a picture of each tower kind from its level-0 model, for the hand and the shop.

    python3 tools/render_icons.py [content]

The models are the primitive meshes under content/models/towers; each picture shows one at a
three-quarter angle, lit like the game's board (one sun plus sky light), on a transparent
background with a dark outline so it reads on any button. Writes content/sprites/towers/<kind>.png.
Deterministic; standard library only.
"""
import math
import os
import struct
import sys
import zlib

import content_tree as ct

# Kind stems in TowerType order, as the models and tower templates name them.
KINDS = ["archers", "cannon", "fireball", "mage", "wall", "windfan", "knight_unit", "archer_unit", "gunman_unit"]

SIZE = 128          # picture edge in pixels
SUPER = 3           # samples per pixel edge
YAW = -28.0         # degrees the camera is turned round the model (from its front, -Z)
PITCH = 24.0        # degrees the camera looks down
MARGIN = 0.07       # share of the picture left free on each side
OUTLINE = 3         # outline width in pixels
OUTLINE_COLOR = (28, 24, 38)

LIGHT_DIR = (-0.35, -1.0, 0.45)   # as the game's renderer (the way the light travels)
LIGHT_COLOR = (1.0, 0.97, 0.9)
AMBIENT = 0.5


def norm(v):
    l = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / l for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


# ---- primitives, in the sizes of platform/mesh_renderer.h: (position, normal) triangles ------

SEGMENTS = 20


def _ring(radius, y, count=SEGMENTS):
    return [(radius * math.sin(2 * math.pi * i / count), y, -radius * math.cos(2 * math.pi * i / count))
            for i in range(count)]


def prim_box():
    tris = []
    for axis in range(3):
        for sign in (-1, 1):
            n = [0, 0, 0]
            n[axis] = sign
            u = [0, 0, 0]
            v = [0, 0, 0]
            u[(axis + 1) % 3] = 0.5
            v[(axis + 2) % 3] = 0.5
            c = [0, 0, 0]
            c[axis] = 0.5 * sign
            pts = [tuple(c[i] + su * u[i] + sv * v[i] for i in range(3)) for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
            nt = tuple(n)
            tris.append(((pts[0], nt), (pts[1], nt), (pts[2], nt)))
            tris.append(((pts[0], nt), (pts[2], nt), (pts[3], nt)))
    return tris


def _lathe(profile):
    """Surface of revolution from (radius, y, normal radius part, normal y part) points."""
    tris = []
    for k in range(len(profile) - 1):
        r0, y0, nr0, ny0 = profile[k]
        r1, y1, nr1, ny1 = profile[k + 1]
        for i in range(SEGMENTS):
            a0 = 2 * math.pi * i / SEGMENTS
            a1 = 2 * math.pi * (i + 1) / SEGMENTS

            def p(r, y, a):
                return (r * math.sin(a), y, -r * math.cos(a))

            def n(nr, ny, a):
                return norm((nr * math.sin(a), ny, -nr * math.cos(a)))

            q = [(p(r0, y0, a0), n(nr0, ny0, a0)), (p(r0, y0, a1), n(nr0, ny0, a1)),
                 (p(r1, y1, a1), n(nr1, ny1, a1)), (p(r1, y1, a0), n(nr1, ny1, a0))]
            tris.append((q[0], q[1], q[2]))
            tris.append((q[0], q[2], q[3]))
    return tris


def _disc(radius, y, up):
    tris = []
    n = (0, 1 if up else -1, 0)
    ring = _ring(radius, y)
    for i in range(SEGMENTS):
        tris.append((((0, y, 0), n), (ring[i], n), (ring[(i + 1) % SEGMENTS], n)))
    return tris


def prim_cylinder():
    return _lathe([(0.5, -0.5, 1, 0), (0.5, 0.5, 1, 0)]) + _disc(0.5, 0.5, True) + _disc(0.5, -0.5, False)


def prim_cone():
    s = norm((1.0, 0.5))  # the side's normal: out and up
    return _lathe([(0.5, -0.5, s[0], s[1]), (0.0, 0.5, s[0], s[1])]) + _disc(0.5, -0.5, False)


def prim_sphere(rings=10, half=0.5, stretch=0.0):
    prof = []
    for k in range(rings + 1):
        t = math.pi * k / rings
        ny = -math.cos(t)
        nr = math.sin(t)
        y = half * ny
        if stretch:
            y += stretch if ny > 0 or (ny == 0 and k > rings // 2) else -stretch
        prof.append((half * nr, y, nr, ny))
    return _lathe(prof)


def prim_capsule():
    # two half-spheres of diameter 1 on a cylinder of height 1
    prof = []
    rings = 10
    for k in range(rings // 2 + 1):
        t = math.pi * k / rings
        prof.append((0.5 * math.sin(t), -0.5 - 0.5 * math.cos(t), math.sin(t), -math.cos(t)))
    for k in range(rings // 2, rings + 1):
        t = math.pi * k / rings
        prof.append((0.5 * math.sin(t), 0.5 - 0.5 * math.cos(t), math.sin(t), -math.cos(t)))
    return _lathe(prof)


def prim_plane():
    n = (0, 1, 0)
    pts = [(-0.5, 0, -0.5), (0.5, 0, -0.5), (0.5, 0, 0.5), (-0.5, 0, 0.5)]
    return [((pts[0], n), (pts[2], n), (pts[1], n)), ((pts[0], n), (pts[3], n), (pts[2], n))]


PRIMITIVES = {"Box": prim_box(), "Sphere": prim_sphere(), "Cylinder": prim_cylinder(), "Cone": prim_cone(),
              "Capsule": prim_capsule(), "Plane": prim_plane()}


# ---- drawing ------------------------------------------------------------------------------

def normal_matrix(m):
    a = [[m[i][j] for j in range(3)] for i in range(3)]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    if abs(det) < 1e-12:
        return a
    inv = [[0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            r = [x for x in range(3) if x != j]
            c = [x for x in range(3) if x != i]
            minor = a[r[0]][c[0]] * a[r[1]][c[1]] - a[r[0]][c[1]] * a[r[1]][c[0]]
            inv[i][j] = ((-1) ** (i + j)) * minor / det
    return [[inv[j][i] for j in range(3)] for i in range(3)]  # transpose of the inverse


def shade(color, unlit, n):
    if unlit:
        return color[:3]
    to_light = norm(tuple(-c for c in LIGHT_DIR))
    direct = max(dot(n, to_light), 0.0)
    sky = AMBIENT * (0.85 + 0.15 * n[1])
    return tuple(min(1.0, color[i] * (sky + (1 - AMBIENT) * direct * LIGHT_COLOR[i])) for i in range(3))


def camera_axes():
    yaw, pitch = math.radians(YAW), math.radians(PITCH)
    # forward: from the camera toward the model; the camera stands in front (-Z), raised.
    fwd = norm((-math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch)))
    right = norm(cross((0, 1, 0), fwd))
    up = cross(fwd, right)
    return right, up, fwd


def render(tree):
    right, up, fwd = camera_axes()
    tris = []  # (screen-space verts (x, y, depth), colours per vertex)
    for m, mesh, material in ct.meshes(tree, include_root_pose=False):
        color, unlit = ct.material_color(material)
        nm = normal_matrix(m)
        for tri in PRIMITIVES[mesh]:
            verts = []
            cols = []
            for p, n in tri:
                w = ct.mat_apply(m, p)
                wn = norm(tuple(sum(nm[i][k] * n[k] for k in range(3)) for i in range(3)))
                verts.append((dot(w, right), dot(w, up), dot(w, fwd)))
                cols.append(shade(color, unlit, wn))
            tris.append((verts, cols))
    xs = [v[0] for t, _ in tris for v in t]
    ys = [v[1] for t, _ in tris for v in t]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    extent = max(max(xs) - min(xs), max(ys) - min(ys))
    n = SIZE * SUPER
    scale = n * (1 - 2 * MARGIN) / extent
    depth = [math.inf] * (n * n)
    rgb = [None] * (n * n)
    for verts, cols in tris:
        pts = [((v[0] - cx) * scale + n / 2, (cy - v[1]) * scale + n / 2, v[2]) for v in verts]
        (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = pts
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if abs(area) < 1e-9:
            continue
        minx, maxx = max(0, int(min(x0, x1, x2))), min(n - 1, int(max(x0, x1, x2)) + 1)
        miny, maxy = max(0, int(min(y0, y1, y2))), min(n - 1, int(max(y0, y1, y2)) + 1)
        for py in range(miny, maxy + 1):
            sy = py + 0.5
            for px in range(minx, maxx + 1):
                sx = px + 0.5
                w0 = ((x1 - sx) * (y2 - sy) - (x2 - sx) * (y1 - sy)) / area
                w1 = ((x2 - sx) * (y0 - sy) - (x0 - sx) * (y2 - sy)) / area
                w2 = 1 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * z0 + w1 * z1 + w2 * z2
                i = py * n + px
                if z < depth[i]:
                    depth[i] = z
                    rgb[i] = tuple(w0 * cols[0][c] + w1 * cols[1][c] + w2 * cols[2][c] for c in range(3))
    return downsample(rgb, n)


def downsample(rgb, n):
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = rgb[(y * SUPER + sy) * n + x * SUPER + sx]
                    if c is not None:
                        hits += 1
                        for k in range(3):
                            acc[k] += c[k]
            a = hits / (SUPER * SUPER)
            row.append((tuple(int(255 * acc[k] / hits + 0.5) for k in range(3)) if hits else (0, 0, 0), a))
        pixels.append(row)
    return outline(pixels)


def outline(pixels):
    """Puts the picture on a dark rim OUTLINE pixels wide, so it reads on light and dark alike."""
    out = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            rim = 0.0
            for dy in range(-OUTLINE, OUTLINE + 1):
                for dx in range(-OUTLINE, OUTLINE + 1):
                    d = math.hypot(dx, dy)
                    if d > OUTLINE + 0.5:
                        continue
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < SIZE and 0 <= xx < SIZE:
                        rim = max(rim, pixels[yy][xx][1] * min(1.0, OUTLINE + 0.5 - d))
            (r, g, b), a = pixels[y][x]
            # the model over the rim
            alpha = a + rim * (1 - a)
            if alpha <= 0:
                row.append((0, 0, 0, 0))
                continue
            mix = [(c * a + o * rim * (1 - a)) / alpha for c, o in zip((r, g, b), OUTLINE_COLOR)]
            row.append(tuple(int(v + 0.5) for v in mix) + (int(255 * alpha + 0.5),))
        out.append(row)
    return out


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    folder = os.path.join(content, "sprites", "towers")
    os.makedirs(folder, exist_ok=True)
    for kind in KINDS:
        tree = ct.resolve("models/towers/%s_0.json" % kind, content)
        write_png(os.path.join(folder, kind + ".png"), render(tree))
        print("wrote", os.path.join(folder, kind + ".png"))


if __name__ == "__main__":
    main()
