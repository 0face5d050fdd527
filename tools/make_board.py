#!/usr/bin/env python3
"""Writes the board of tiles into the first level template, which every other level is a
variant of.

    python3 tools/make_board.py [content]

The board is the child "board" of levels/level_01.json: a dark base and COLUMNS x ROWS tiles,
named "Tile A1" (column A at the left as the camera sees it, row 1 nearest the princess) up
to "Tile E5". Each tile is tagged "Tile" on the tile layer with TileInfo, a box collider and
a mesh renderer. All tiles share one material, so the highlight under a moving tower always
gives a tile back the look it had.
"""
import json
import os
import sys

import content_tree as ct
from make_towers import TILE_LAYER, TILE_SPACING

COLUMNS = 5
ROWS = 5
FRONT_ROW_Z = -3.0      # row 1; the princess stands at z -6, the enemies' spawn tiles from z 8
TILE_SIZE = 1.8         # leaves a 0.2 gap of the dark base between tiles
TILE_THICKNESS = 0.08   # centred on the ground's surface: its top at 0.04, below the shadow height
TILE_MATERIAL = "materials/board_tile_light.json"
BASE_MATERIAL = "materials/board_tile_dark.json"
LEVEL = "levels/level_01.json"


def tile(column, row):
    name = "%s%d" % ("ABCDEFGHIJ"[column], row + 1)
    x = (column - (COLUMNS - 1) / 2) * TILE_SPACING
    z = FRONT_ROW_Z + row * TILE_SPACING
    return {
        "id": "tile" + name,
        "name": "Tile " + name,
        "tag": "Tile",
        "layer": TILE_LAYER,
        "position": [x, 0, z],
        "scale": [TILE_SIZE, TILE_THICKNESS, TILE_SIZE],
        "components": [
            {"type": "TileInfo"},
            {"type": "BoxCollider"},
            {"type": "MeshRenderer", "mesh": "Box", "material": TILE_MATERIAL},
        ],
    }


def board():
    width = COLUMNS * TILE_SPACING + 0.3
    depth = ROWS * TILE_SPACING + 0.3
    middle_z = FRONT_ROW_Z + (ROWS - 1) / 2 * TILE_SPACING
    children = [{
        "id": "boardBase",
        "name": "Board Base",
        "position": [0, 0, middle_z],
        "scale": [width, 0.06, depth],
        "components": [{"type": "MeshRenderer", "mesh": "Box", "material": BASE_MATERIAL}],
    }]
    for row in range(ROWS):
        for column in range(COLUMNS):
            children.append(tile(column, row))
    return {"id": "board", "name": "Board", "children": children}


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    path = os.path.join(content, LEVEL)
    with open(path) as f:
        doc = json.load(f)
    kids = doc["template"].setdefault("children", [])
    new = board()
    for i, k in enumerate(kids):
        if k.get("id") == "board":
            kids[i] = new
            break
    else:
        # after the ground, before the princess and the spawn tiles
        at = next((i + 1 for i, k in enumerate(kids) if k.get("id") == "ground"), len(kids))
        kids.insert(at, new)
    with open(path, "w") as f:
        f.write(json.dumps(doc, indent=2) + "\n")
    print("wrote a board of %d tiles into %s" % (COLUMNS * ROWS, path))


if __name__ == "__main__":
    main()
