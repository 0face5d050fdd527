#!/usr/bin/env python3
"""Writes the tower templates and their data assets from the tower models.

    python3 tools/make_towers.py [content]

For each of the nine kinds and each upgrade level 0..2:
  towers/<kind>_<level>.json       the tower template (levels 1 and 2 are variants of the level
                                   below, so a change to level 0 reaches all three)
  towers/data/<kind>_<level>.json  its TowerInfoScriptableObj (type, PlayerLevel, upgradedTower)

A tower template is: the root, tagged "Tower" on the tower layer, with TowerInfo and a box
collider around its look; the look itself, child "model", the tree of
models/towers/<kind>_<level>.json; a merge trigger child tagged "MergeTrigger"; a tile sensor
child that highlights the tile under the tower; and a burst of merge particles, hidden, which
the upgraded levels' MergeEffect sets off.

The tool owns the look, the records and the board parts it writes; anything else found in an
existing file (more children, more components, more fields, more overrides) is kept, so other
parts of a tower can be written by hand in the same files.
"""
import copy
import json
import math
import os
import sys

import content_tree as ct

# Physics layers of the board (the layer matrix in scenes/gameplay.json and the controllers'
# masks follow these).
TILE_LAYER = 11
TOWER_LAYER = 12
MERGE_TRIGGER_LAYER = 13
TILE_SENSOR_LAYER = 14
PARTICLE_LAYER = 15

TILE_SPACING = 2.0          # centre to centre, in the level templates
MERGE_TRIGGER_RADIUS = 0.6  # touching up to 1.2 apart: a tower dropped on a tile meets the one on it,
                            # neighbours 2.0 apart never touch
TILE_SENSOR_RADIUS = 0.08   # smaller than half the gap between tiles: in one tile at a time
MAX_COLLIDER_WIDTH = 1.8    # a tower's collider never reaches over its tile
MAX_COLLIDER_HEIGHT = 2.2   # spires above it let the rays through to the tiles behind
MERGE_TRIGGER_HEIGHT = 0.5

# stem, TowerType member, shown name, health at levels 0, 1, 2
KINDS = [
    ("archers", "Archers", "Archers", (20, 32, 50)),
    ("cannon", "Cannon", "Cannon", (24, 38, 58)),
    ("fireball", "Fireball", "Fireball", (20, 32, 50)),
    ("mage", "Mage", "Mage", (18, 30, 46)),
    ("wall", "Wall", "Wall", (60, 100, 160)),
    ("windfan", "Windfan", "Windfan", (22, 34, 52)),
    ("knight_unit", "KnightUnit", "Knight Unit", (30, 46, 70)),
    ("archer_unit", "ArcherUnit", "Archer Unit", (24, 38, 58)),
    ("gunman_unit", "GunManUnit", "Gunman Unit", (26, 40, 62)),
]
LEVELS = 3

# The merge burst: pieces thrown out and up from the tower's middle, falling onto the ground.
PARTICLE_MATERIALS = ["materials/merge_spark.json", "models/materials/gold.json", "models/materials/royal_blue.json"]
PARTICLE_COUNT = 10
PARTICLE_SIZE = 0.2
PARTICLE_HEIGHT = 1.2
PARTICLE_SPEED_OUT = 2.6
PARTICLE_SPEED_UP = 4.5
# The component that removes the burst after a while: the pieces land on the ground and go
# with their burst (without one they would fall through the ground out of sight).
PARTICLE_REMOVER = "DestroyItem"

OWNED_IDS = {"tower", "model", "mergeTrigger", "tileSensor", "mergeParticles"}


def template_path(stem, level):
    return "towers/%s_%d.json" % (stem, level)


def data_path(stem, level):
    return "towers/data/%s_%d.json" % (stem, level)


def model_path(stem, level):
    return "models/towers/%s_%d.json" % (stem, level)


def r3(v):
    return [round(x, 3) for x in v]


def collider_of(model_tree):
    """Box (size, center) around the body of a model as it stands in a tower."""
    lo, hi = ct.bounds(model_tree)
    width = min(MAX_COLLIDER_WIDTH, 2 * max(abs(lo[0]), abs(hi[0])))
    depth = min(MAX_COLLIDER_WIDTH, 2 * max(abs(lo[2]), abs(hi[2])))
    height = min(MAX_COLLIDER_HEIGHT, hi[1])
    return r3([width, height, depth]), r3([0, height / 2, 0])


def set_component(obj, ctype, fields):
    """Sets fields of the object's first component of that type, adding it if missing."""
    comps = obj.setdefault("components", [])
    comp = next((c for c in comps if c.get("type") == ctype), None)
    if comp is None:
        comp = {"type": ctype}
        comps.append(comp)
    comp.update(fields)
    return comp


def set_child(parent, child):
    """Replaces the child with the same id, or appends it."""
    kids = parent.setdefault("children", [])
    for i, k in enumerate(kids):
        if k.get("id") == child["id"]:
            kids[i] = child
            return
    kids.append(child)


def particles(kind_index):
    pieces = []
    for i in range(PARTICLE_COUNT):
        a = 2 * math.pi * (i + 0.5 * (kind_index % 2)) / PARTICLE_COUNT
        out = (math.sin(a), math.cos(a))
        up = PARTICLE_SPEED_UP * (0.8 + 0.4 * ((i * 7) % 5) / 4)
        pieces.append({
            "id": "spark%d" % i,
            "name": "Spark %d" % i,
            "layer": PARTICLE_LAYER,
            "position": r3([0.25 * out[0], 0, 0.25 * out[1]]),
            "rotation": [0, round(math.degrees(a), 1), 45],
            "scale": [PARTICLE_SIZE] * 3,
            "components": [
                {"type": "MeshRenderer", "mesh": "Box", "material": PARTICLE_MATERIALS[i % len(PARTICLE_MATERIALS)]},
                {"type": "BoxCollider", "isTrigger": PARTICLE_REMOVER is None},
                {"type": "Rigidbody", "mass": 0.05,
                 "velocity": r3([PARTICLE_SPEED_OUT * out[0], up, PARTICLE_SPEED_OUT * out[1]])},
            ],
        })
    return {
        "id": "mergeParticles",
        "name": "Merge Particles",
        "active": False,
        "position": [0, PARTICLE_HEIGHT, 0],
        "components": [{"type": PARTICLE_REMOVER}] if PARTICLE_REMOVER else [],
        "children": pieces,
    }


def board_children(kind_index):
    return [
        {
            "id": "mergeTrigger",
            "name": "Merge Trigger",
            "tag": "MergeTrigger",
            "layer": MERGE_TRIGGER_LAYER,
            "position": [0, MERGE_TRIGGER_HEIGHT, 0],
            "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": MERGE_TRIGGER_RADIUS},
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                {"type": "TowerMergeHandler"},
            ],
        },
        {
            "id": "tileSensor",
            "name": "Tile Sensor",
            "layer": TILE_SENSOR_LAYER,
            "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": TILE_SENSOR_RADIUS},
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                {"type": "TileMaterialHandlerWithRaycast", "tileNewMat": "materials/tile_highlight.json"},
            ],
        },
        particles(kind_index),
    ]


def model_child(stem, content):
    """The level-0 model's tree as the tower's child "model" (its root pose kept)."""
    tree = copy.deepcopy(ct.resolve(model_path(stem, 0), content))
    tree["id"] = "model"
    tree["name"] = "Model"
    clash = {o.get("id") for o in ct.walk(tree)} & (OWNED_IDS - {"model"})
    if clash:
        raise SystemExit("%s uses ids the tower needs: %s" % (model_path(stem, 0), sorted(clash)))
    return tree


def model_overrides(stem, level, content):
    """The overrides of models/towers/<stem>_<level>.json, aimed at the tower's "model" child."""
    doc = ct.load(model_path(stem, level), content)
    if doc.get("base") != model_path(stem, level - 1):
        raise SystemExit("%s must be a variant of %s" % (model_path(stem, level), model_path(stem, level - 1)))
    out = {}
    for ident, change in doc.get("overrides", {}).items():
        change = copy.deepcopy(change)
        if ident == "tower":
            ident = "model"
            change.pop("name", None)
        out[ident] = change
    return out


def read(path, content):
    full = os.path.join(content, path)
    if os.path.exists(full):
        with open(full) as f:
            return json.load(f)
    return None


def write(path, doc, content):
    full = os.path.join(content, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    text = ct.dumps(doc) + "\n"
    with open(full, "w") as f:
        f.write(text)


def level0(stem, kind, shown, health, kind_index, content):
    doc = read(template_path(stem, 0), content) or {"template": {}}
    root = doc["template"]
    root.update({"id": "tower", "name": "%s 0" % shown, "tag": "Tower", "layer": TOWER_LAYER})
    model = model_child(stem, content)
    size, center = collider_of(model)
    set_component(root, "TowerInfo", {"towerInfoContainer": data_path(stem, 0), "health": health, "isAlive": True})
    set_component(root, "BoxCollider", {"size": size, "center": center})
    set_child(root, model)
    for child in board_children(kind_index):
        set_child(root, child)
    write(template_path(stem, 0), doc, content)


def upgraded(stem, kind, shown, level, health, content):
    doc = read(template_path(stem, level), content) or {}
    doc["base"] = template_path(stem, level - 1)
    overrides = doc.setdefault("overrides", {})
    # The look: what the model's own variant changes, nothing left from before.
    model_ids = {o.get("id") for o in ct.walk(ct.resolve(model_path(stem, level), content))} | {"model"}
    for ident in list(overrides):
        if ident in model_ids and ident != "tower":
            keep = {k: v for k, v in overrides[ident].items() if k == "components"}
            if "components" in keep:
                keep["components"] = {t: f for t, f in keep["components"].items() if t != "MeshRenderer"}
                if not keep["components"]:
                    keep.pop("components")
            if keep:
                overrides[ident] = keep
            else:
                del overrides[ident]
    for ident, change in model_overrides(stem, level, content).items():
        ct.merge_override(overrides, ident, change)
    # The records: this level's data asset and health, its collider, and the merge effect.
    tree = ct.resolve(model_path(stem, level), content)
    size, center = collider_of(tree)
    root = overrides.setdefault("tower", {})
    root["name"] = "%s %d" % (shown, level)
    comps = root.setdefault("components", {})
    comps.setdefault("TowerInfo", {}).update({"towerInfoContainer": data_path(stem, level), "health": health})
    comps.setdefault("BoxCollider", {}).update({"size": size, "center": center})
    comps.setdefault("MergeEffect", {}).update({"mergeParticles": "#mergeParticles"})
    # Keys in a fixed order: base, then the root's overrides, then the rest as found.
    ordered = {"tower": overrides.pop("tower")}
    ordered.update(overrides)
    write(template_path(stem, level), {"base": doc["base"], "overrides": ordered}, content)


def data_asset(stem, kind, level, content):
    fields = {
        "type": kind,
        "PlayerLevel": level,
        "upgradedTower": template_path(stem, level + 1) if level + 1 < LEVELS else None,
    }
    doc = read(data_path(stem, level), content) or {"asset": "TowerInfoScriptableObj", "fields": {}}
    doc["fields"].update(fields)
    write(data_path(stem, level), doc, content)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    for kind_index, (stem, kind, shown, health) in enumerate(KINDS):
        level0(stem, kind, shown, health[0], kind_index, content)
        for level in range(1, LEVELS):
            upgraded(stem, kind, shown, level, health[level], content)
        for level in range(LEVELS):
            data_asset(stem, kind, level, content)
    print("wrote %d tower templates and their data assets under %s" % (len(KINDS) * LEVELS, os.path.join(content, "towers")))


if __name__ == "__main__":
    main()
