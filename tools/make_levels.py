#!/usr/bin/env python3
"""Writes the level templates 2..20 as variants of the first one, and the first level's own
line-up and shop.

    python3 tools/make_levels.py [content]

Run it after the other generators (make_board.py writes the board of levels/level_01.json,
which every level here takes from its base). Each level below is one row: its enemies, the
tiles of the 5 x 5 board it blocks (a blocked tile is switched off: no tower stands there and
the dark base shows through), its shop (the catalogue positions it offers, or RANDOM), where
the princess stands.

The curve: the earnings of a won level are the starting health of its melee enemies, so the
strength asked of the board rises with what the shop has sold by then. It climbs with a
breather after each hard level (7, 11, 16, 19 are easier than the level before them), and the
giant, who pays nothing and throws rocks at the towers, comes from level 8 on.

The tool owns the levels' line-ups, shops, princess places and blocked tiles; the
level manager's list in scenes/gameplay.json names the files it writes.
"""
import json
import os
import sys

import content_tree as ct

ENEMIES = {
    "Defander": "enemies/defander.json",   # health 10
    "Knight": "enemies/knight.json",       # 16
    "SwordMan": "enemies/swordman.json",   # 13
    "Cheff": "enemies/cheff.json",         # 8
    "PoliceMan": "enemies/policeman.json", # 14
    "RockMan": "enemies/rock_man.json",    # 40, the giant
}
RANDOM = "random"
BASE = "levels/level_01.json"
SPAWN_TILES = 12

# Catalogue positions: 0 archers, 1 cannon, 2 fireball, 3 mage, 4 wall, 5 windfan,
# 6 knight unit, 7 archer unit, 8 gunman unit.
# (number, line-up, blocked tiles, shop, princess x)
LEVELS = [
    (1, [("Defander", 2), ("SwordMan", 1)], [], [0, 1], 0),
    (2, [("Defander", 2), ("Knight", 2)], ["A5", "C5"], [4, 1, 0], 1),
    (3, [("Knight", 2), ("SwordMan", 2), ("Cheff", 1)], ["C5"], [2, 0, 1, 1], -1),
    (4, [("SwordMan", 2), ("Cheff", 2), ("PoliceMan", 2)], ["A1", "E1"], RANDOM, 0),
    (5, [("Defander", 3), ("Cheff", 3), ("PoliceMan", 2)], ["B1", "D1"], [3, 5, 4], 1),
    (6, [("Knight", 3), ("SwordMan", 3), ("PoliceMan", 2)], ["A4", "A5", "E4", "E5"], [6, 2, 0], -1),
    (7, [("Defander", 4), ("Cheff", 4)], ["C3"], RANDOM, 0),
    (8, [("Defander", 3), ("SwordMan", 2), ("PoliceMan", 2), ("RockMan", 1)], ["A1", "E1", "C5"], [7, 3, 1], 1),
    (9, [("Knight", 3), ("SwordMan", 3), ("Cheff", 3)], ["A1", "E1", "C4"], RANDOM, -1),
    (10, [("Defander", 2), ("Knight", 2), ("SwordMan", 2), ("PoliceMan", 3), ("RockMan", 1)], ["C4", "C5"],
     [8, 5, 6], 0),
    (11, [("Cheff", 5), ("Defander", 4)], ["A3", "E3"], RANDOM, 1),
    (12, [("Knight", 4), ("PoliceMan", 4), ("RockMan", 1)], ["A5", "E5", "B1", "D1"], [2, 3, 7], -1),
    (13, [("SwordMan", 4), ("PoliceMan", 4), ("Cheff", 3), ("Knight", 1)], ["B3", "D3", "A1", "E1"], RANDOM, 0),
    (14, [("Knight", 4), ("SwordMan", 3), ("PoliceMan", 3), ("RockMan", 2)], ["A4", "E4", "C5", "A1"], [6, 7, 8], 1),
    (15, [("Defander", 4), ("Knight", 3), ("SwordMan", 3), ("RockMan", 2)], ["A1", "B1", "D1", "E1", "C4"],
     RANDOM, -1),
    (16, [("Cheff", 4), ("Defander", 4), ("SwordMan", 2)], ["C2"], [0, 2, 4], 0),
    (17, [("Knight", 4), ("PoliceMan", 5), ("RockMan", 3)], ["A5", "B5", "C5", "D5", "E5", "C3"], RANDOM, 1),
    (18, [("SwordMan", 4), ("PoliceMan", 5), ("RockMan", 3)], ["A2", "E2", "C4", "A5", "E5"], [3, 5, 8], -1),
    (19, [("Defander", 3), ("Cheff", 3), ("Knight", 3)], ["A3", "B3", "D3", "E3"], RANDOM, 0),
    (20, [("Knight", 3), ("SwordMan", 3), ("PoliceMan", 2), ("RockMan", 4)],
     ["A4", "A5", "E4", "E5", "C5", "B1", "D1"], RANDOM, 0),
]

COLUMNS = "ABCDE"
ROWS = 5
PRINCESS_Z = -6


def level_path(number):
    return "levels/level_%02d.json" % number


def ai_values(lineup):
    return [{"aitype": kind, "NoEnemy": count, "prefab": ENEMIES[kind]} for kind, count in lineup]


def level_info(lineup, shop):
    return {
        "isRandomShop": shop == RANDOM,
        "purchaseableTowerIndexes": [] if shop == RANDOM else list(shop),
        "AiValues": ai_values(lineup),
    }


def check(row):
    number, lineup, blocked, shop, _x = row
    total = sum(count for _kind, count in lineup)
    if total > SPAWN_TILES:
        raise SystemExit("level %d counts %d enemies but has %d spawn tiles" % (number, total, SPAWN_TILES))
    for tile in blocked:
        if tile[0] not in COLUMNS or not 1 <= int(tile[1:]) <= ROWS:
            raise SystemExit("level %d blocks '%s', which is not a tile of the board" % (number, tile))
    if shop != RANDOM and not shop:
        raise SystemExit("level %d has an empty level shop" % number)


def write_variant(row, content):
    number, lineup, blocked, shop, princess_x = row
    info = level_info(lineup, shop)
    overrides = {
        "level": {"name": "Level %d" % number, "components": {"LevelInfo": info}},
        "princess": {"position": [princess_x, 0, PRINCESS_Z]},
    }
    for tile in blocked:
        overrides["tile" + tile] = {"active": False}
    doc = {"base": BASE, "overrides": overrides}
    with open(os.path.join(content, level_path(number)), "w") as f:
        f.write(ct.dumps(doc) + "\n")


def write_base(row, content):
    """The first level's line-up and shop live in the base template itself."""
    number, lineup, blocked, shop, _x = row
    if blocked:
        raise SystemExit("the first level is the base of every other: it blocks no tile")
    path = os.path.join(content, BASE)
    with open(path) as f:
        doc = json.load(f)
    comp = next(c for c in doc["template"]["components"] if c["type"] == "LevelInfo")
    comp.update(level_info(lineup, shop))
    with open(path, "w") as f:
        f.write(json.dumps(doc, indent=2) + "\n")


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    for row in LEVELS:
        check(row)
    write_base(LEVELS[0], content)
    for row in LEVELS[1:]:
        write_variant(row, content)
    print("wrote %d level templates under %s" % (len(LEVELS), os.path.join(content, "levels")))


if __name__ == "__main__":
    main()
