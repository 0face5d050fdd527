#!/usr/bin/env python3
"""Writes the balance report from an autoplay report.

    build/release/app/mergekeep autoplay --levels 1-20 --runs 5 --report build/autoplay.json
    python3 tools/balance_report.py build/autoplay.json          # docs/balance.md, docs/balance.png

The table gives, per level, the wins over the runs, the princess health left (mean over the
runs, as a share of her health at the start) and the campaign's course (attempts, coins at the
level's start, earned, coins when it was left). The chart draws the same: win rate and health
left per level above, the campaign's coins per level below. It is drawn here, pixel by pixel,
and written as PNG with zlib; nothing else is needed.
"""
import argparse
import json
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# A 3 x 5 pixel font, enough for the chart's labels (rows top to bottom, 3 bits each).
FONT = {
    "0": [7, 5, 5, 5, 7], "1": [2, 6, 2, 2, 7], "2": [7, 1, 7, 4, 7], "3": [7, 1, 7, 1, 7],
    "4": [5, 5, 7, 1, 1], "5": [7, 4, 7, 1, 7], "6": [7, 4, 7, 5, 7], "7": [7, 1, 1, 1, 1],
    "8": [7, 5, 7, 5, 7], "9": [7, 5, 7, 1, 7], "%": [5, 1, 2, 4, 5], " ": [0, 0, 0, 0, 0],
    "A": [2, 5, 7, 5, 5], "C": [7, 4, 4, 4, 7], "E": [7, 4, 6, 4, 7], "H": [5, 5, 7, 5, 5],
    "I": [7, 2, 2, 2, 7], "L": [4, 4, 4, 4, 7], "N": [6, 5, 5, 5, 5], "O": [7, 5, 5, 5, 7],
    "P": [7, 5, 7, 4, 4], "R": [6, 5, 6, 5, 5], "S": [7, 4, 7, 1, 7], "T": [7, 2, 2, 2, 2],
    "V": [5, 5, 5, 5, 2], "G": [7, 4, 5, 5, 7], "M": [5, 7, 7, 5, 5], "U": [5, 5, 5, 5, 7], "W": [5, 5, 7, 7, 5], "-": [0, 0, 7, 0, 0],
    "B": [6, 5, 6, 5, 6], "D": [6, 5, 5, 5, 6], "F": [7, 4, 6, 4, 4], "J": [1, 1, 1, 5, 7],
    "K": [5, 5, 6, 5, 5], "Q": [7, 5, 5, 7, 1], "X": [5, 5, 2, 5, 5], "Y": [5, 5, 2, 2, 2],
    "Z": [7, 1, 2, 4, 7], ".": [0, 0, 0, 0, 2], ":": [0, 2, 0, 2, 0],
}

WHITE = (255, 255, 255)
GRID = (225, 225, 225)
INK = (40, 40, 40)
WIN = (70, 160, 90)
HEALTH = (200, 60, 60)
COINS = (60, 100, 200)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rows = [bytearray(WHITE * width) for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][3 * x:3 * x + 3] = bytes(colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, min(y0, y1)), min(self.height, max(y0, y1) + 1)):
            for x in range(max(0, min(x0, x1)), min(self.width, max(x0, x1) + 1)):
                self.dot(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, thick=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - thick // 2, y - thick // 2, x + thick // 2, y + thick // 2, colour)

    def text(self, x, y, text, colour=INK, scale=2):
        for ch in text.upper():
            for row, bits in enumerate(FONT.get(ch, FONT[" "])):
                for col in range(3):
                    if bits & (4 >> col):
                        self.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                  y + row * scale + scale - 1, colour)
            x += 4 * scale

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def level_rows(report):
    """One row per level asked for: the runs' figures and the campaign's."""
    attempts = report["campaign"]["attempts"]
    rows = []
    for entry in report["levelRuns"]:
        level = entry["level"]
        runs = entry["results"]
        shares = [r["princessHealth"] / r["princessStartHealth"] if r["princessStartHealth"] > 0 else 0.0 for r in runs]
        played = [a for a in attempts if a["level"] == level]
        rows.append({
            "level": level,
            "wins": entry["wins"],
            "runs": len(runs),
            "winRate": entry["winRate"],
            "health": sum(max(0.0, s) for s in shares) / len(shares) if shares else 0.0,
            "attempts": len(played),
            "campaignWon": any(a["won"] for a in played),
            "coinsAtStart": played[0]["coinsBefore"] if played else None,
            "earned": sum(a["earned"] for a in played) if played else None,
            "coinsLeft": played[-1]["coinsAfterShop"] if played else None,
            "bought": [p["kind"] for a in played for p in a["bought"]],
        })
    return rows


def markdown(report, rows):
    c = report["campaign"]
    t = report["timing"]
    out = [
        "# Balance",
        "",
        f"Autoplay of levels {report['levels'][0]}-{report['levels'][1]}, {report['runs']} run(s) a level "
        f"(seeds {report['seed']} to {report['seed'] + max(report['runs'], 1) - 1}), and one campaign from level 1 "
        f"(seed {report['seed']}, at most {c['maxRetriesPerLevel']} retries a level). "
        "Made by `python3 tools/balance_report.py REPORT.json` from `mergekeep autoplay --report REPORT.json`.",
        "",
        f"Strategy: {report['strategy']}.",
        "",
        "![Win rate and princess health left per level, and the campaign's coins](balance.png)",
        "",
        "| level | wins | win rate | princess health left | campaign attempts | coins at start | earned | coins when left | bought |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---|",
    ]
    for r in rows:
        dash = "-"
        out.append(
            f"| {r['level']} | {r['wins']} / {r['runs']} | {100 * r['winRate']:.0f}% | {100 * r['health']:.0f}% | "
            f"{r['attempts'] if r['attempts'] else dash}{'' if r['campaignWon'] or not r['attempts'] else ' (lost)'} | "
            f"{dash if r['coinsAtStart'] is None else r['coinsAtStart']} | {dash if r['earned'] is None else r['earned']} | "
            f"{dash if r['coinsLeft'] is None else r['coinsLeft']} | {', '.join(r['bought']) or dash} |")
    out += [
        "",
        f"Campaign: {'every level won up to level ' + str(c['reachedLevel']) if c['finished'] else 'stopped at level ' + str(c['reachedLevel'])}"
        f", {c['retries']} retries in all." + (f" It stopped because {c['stoppedBecause']}." if c["stoppedBecause"] else ""),
        "",
        f"Timing: {t['fights']} fights, {t['framesPerFight']:.0f} frames and {t['secondsPerFight']:.3f} s a fight, "
        f"{t['seconds']:.1f} s for the whole autoplay ({t.get('cpuSeconds', t['seconds']):.1f} s of processor time).",
        "",
    ]
    return "\n".join(out)


def chart(rows):
    n = max(len(rows), 1)
    slot = 30
    left, right, top = 60, 20, 30
    width = left + right + slot * n
    panel = 200
    gap = 60
    height = top + panel + gap + panel + 40
    c = Canvas(width, height)
    # Upper panel: win rate (bars) and princess health left (line), both 0 to 100%.
    y0, y1 = top, top + panel
    c.text(left, 8, "WIN RATE", WIN)
    c.text(left + 90, 8, "PRINCESS HEALTH LEFT", HEALTH)
    for pct in (0, 50, 100):
        y = y1 - pct * panel // 100
        c.line(left, y, width - right, y, GRID)
        c.text(8, y - 5, f"{pct}%")
    points = []
    for i, r in enumerate(rows):
        x = left + i * slot
        c.rect(x + 5, y1 - round(r["winRate"] * panel), x + slot - 12, y1, WIN)
        points.append((x + slot // 2, y1 - round(r["health"] * panel)))
    for a, b in zip(points, points[1:]):
        c.line(a[0], a[1], b[0], b[1], HEALTH, 3)
    for p in points:
        c.rect(p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3, HEALTH)
    # Lower panel: the campaign's coins at each level's start.
    y2, y3 = y1 + gap, y1 + gap + panel
    c.text(left, y2 - 22, "CAMPAIGN COINS AT LEVEL START", COINS)
    coins = [r["coinsAtStart"] for r in rows]
    top_coins = max([v for v in coins if v is not None] + [1])
    step = 10 ** max(0, len(str(top_coins)) - 1)
    scale_top = ((top_coins + step - 1) // step) * step
    for value in (0, scale_top // 2, scale_top):
        y = y3 - round(value * panel / scale_top)
        c.line(left, y, width - right, y, GRID)
        c.text(8, y - 5, str(value))
    prev = None
    for i, v in enumerate(coins):
        if v is None:
            prev = None
            continue
        p = (left + i * slot + slot // 2, y3 - round(v * panel / scale_top))
        if prev:
            c.line(prev[0], prev[1], p[0], p[1], COINS, 3)
        c.rect(p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3, COINS)
        prev = p
    # Level numbers under both panels.
    for i, r in enumerate(rows):
        label = str(r["level"])
        x = left + i * slot + slot // 2 - 4 * len(label)
        c.text(x, y1 + 6, label)
        c.text(x, y3 + 6, label)
    c.text(left, y3 + 24, "LEVEL")
    return c.png()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("report", help="JSON report of mergekeep autoplay --report")
    parser.add_argument("--out-dir", default=str(ROOT / "docs"), help="folder of balance.md and balance.png")
    args = parser.parse_args()
    report = json.loads(Path(args.report).read_text())
    rows = level_rows(report)
    out = Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    (out / "balance.md").write_text(markdown(report, rows))
    (out / "balance.png").write_bytes(chart(rows))
    print(f"wrote {out / 'balance.md'} and {out / 'balance.png'}")


if __name__ == "__main__":
    main()
