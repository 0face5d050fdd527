#!/usr/bin/env python3
"""Writes the fight parts of the enemies, the princess and the giant, and the giant's rock.

    python3 tools/make_enemy_fight.py [content]

What it writes:
  enemies/defander.json   the melee base: AiDetection and KnightAnimationEventHandler on the
                          root, and the weapon child "Club" (tagged "WoodenClub", enemy weapon
                          layer, a trigger box switched off until the attack clip's AttackEnable
                          opens it, a kinematic body so that it meets the towers' bodies, which
                          have none, and AiWeaponInfo). The club holds the weapon looks: a
                          wooden club, a sword and a cleaver; each kind shows one of them.
  enemies/<kind>.json     the melee variants: which weapon their look holds.
  enemies/rock_man.json   the giant: RockManAttackDetection with its rock pool and the
                          "Rock Release" point at its throwing hand, its reach (a trigger sphere
                          on the root, with a kinematic body: a collider without one is fixed in
                          place and never meets the towers' fixed trigger volumes), the rock in
                          its hand and the dust under its feet with their event handlers.
  levels/level_01.json    the princess: PrincessDetection on her root (her box is what clubs
                          enter), the "Princess Area" that turns enemies to her and the
                          "Princess Attack Area" where they strike her. Levels 2..10 are
                          variants of level 1 and inherit her.
  missiles/rock.json      the rock: a falling sphere with RockMissileDetection.
  effects/rock_dust.json  the cloud a rock leaves where it lands; it removes itself.

The tool owns the components, children and overrides it writes; anything else in those files
(more children, more components, more fields, other overrides) is kept.
"""
import copy
import json
import os
import sys

import content_tree as ct

ENEMY_LAYER = 8
PRINCESS_LAYER = 9
AREA_LAYER = 16        # trigger volumes of towers and the princess: they meet only enemies
WEAPON_LAYER = 17      # enemy weapons: they meet only towers and the princess
ROCK_LAYER = 19        # the giant's rocks: the ground, towers and the princess

# The club's hit box, in the enemy's own frame (+Z forward, the root on the ground). The body's
# capsule has radius 0.4, so the face of a tower or of the princess the enemy stands against is
# 0.41 ahead; the box reaches 1.05 ahead and 0.5 to each side of the enemy's middle (a little
# more to its weapon hand), between knee and shoulder height, so it sinks well into a tower's
# box (1.4 to 1.8 wide, from the ground up) and into the princess's (0.8 wide, 1.8 high).
CLUB_HAND = [0.32, 0.95, 0.12]
CLUB_HIT_MIN = [-0.2, 0.5, 0.25]
CLUB_HIT_MAX = [0.5, 1.4, 1.05]
WEAPON_TILT = [75, 0, 0]  # the weapons point forward and a little up from the hand

PRINCESS_AREA_RADIUS = 4.5         # enemies this close turn to her (and turn back when they walk out)
PRINCESS_ATTACK_AREA_RADIUS = 1.3  # an enemy against her box stands inside it
PRINCESS_AREA_CENTER = [0, 0.9, 0]  # the volumes sit at her feet, their spheres at her middle,
                                    # so an enemy turning to them does not tilt

# The giant is built at 1.6 times the size of a man; its colliders are scaled with it.
GIANT_SCALE = 1.6
# Its reach, in world units: it throws once this sphere meets a tower's attack area (1.5 round
# the tower), that is from about 4 units off, its hand some 3.5 units from the tower's middle.
# It closes in while it winds up between throws.
GIANT_REACH = 2.5
ROCK_RADIUS = 0.2            # world units
ROCK_MASS = 1.0
# The release point faces the target's base (2.5 below the hand), so a rock comes down as it
# flies; at 22 units a second one thrown from up to about 4.3 units off still strikes a tower's
# box before the ground. A rock that reaches the ground in the same physics step as the tower
# bursts on the ground, so the step's stride counts too: faster is not always further.
ROCK_THROW_SPEED = 22.0
ROCK_POOL = 3
ROCK_DAMAGE = 4.0
ROCK_BLAST_RADIUS = 4.0

MELEE_VARIANTS = {
    # kind file: (weapon look shown, material overrides of the club look)
    "defander": ("club_look", {}),
    "knight": ("sword", {}),
    "swordman": ("sword", {}),
    "cheff": ("cleaver", {}),
    "policeman": ("club_look", {"club_handle": "enemies/materials/rock_dark.json",
                                "club_head": "enemies/materials/rock_dark.json"}),
}
WEAPON_LOOKS = ("club_look", "sword", "cleaver")


def read(path, content):
    with open(os.path.join(content, path)) as f:
        return json.load(f)


def write(path, doc, content):
    # Plain indented JSON, as the level and enemy files have always been written.
    full = os.path.join(content, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(json.dumps(doc, indent=2) + "\n")


def set_component(obj, ctype, fields, after=None):
    """Adds the component of that type or updates its fields; a new one goes after `after`."""
    comps = obj.setdefault("components", [])
    for comp in comps:
        if comp.get("type") == ctype:
            comp.update(copy.deepcopy(fields))
            return comp
    comp = {"type": ctype}
    comp.update(copy.deepcopy(fields))
    index = len(comps)
    if after is not None:
        for i, c in enumerate(comps):
            if c.get("type") == after:
                index = i + 1
    comps.insert(index, comp)
    return comp


def set_child(obj, child):
    """Puts `child` in place of the child with its id, or appends it."""
    children = obj.setdefault("children", [])
    for i, c in enumerate(children):
        if c.get("id") == child["id"]:
            children[i] = child
            return
    children.append(child)


def remove_child(obj, ident):
    obj["children"] = [c for c in obj.get("children", []) if c.get("id") != ident]


def mesh(ident, name, shape, material, position, scale, rotation=None):
    obj = {"id": ident, "name": name, "position": position}
    if rotation:
        obj["rotation"] = rotation
    obj["scale"] = scale
    obj["components"] = [{"type": "MeshRenderer", "mesh": shape, "material": material}]
    return obj


def group(ident, name, children, active=True, position=None, rotation=None):
    obj = {"id": ident, "name": name}
    if not active:
        obj["active"] = False
    if position:
        obj["position"] = position
    if rotation:
        obj["rotation"] = rotation
    obj["children"] = children
    return obj


# ---- melee enemies -----------------------------------------------------------------------

def weapon_looks():
    """The looks the club can show, laid along the weapon's own +Y from the hand."""
    club = group("club_look", "Club Look", [
        mesh("club_handle", "Club Handle", "Cylinder", "models/materials/timber.json", [0, 0.18, 0], [0.06, 0.36, 0.06]),
        mesh("club_head", "Club Head", "Capsule", "enemies/materials/shield_wood.json", [0, 0.52, 0], [0.15, 0.2, 0.15]),
    ], rotation=WEAPON_TILT)
    sword = group("sword", "Sword", [
        mesh("sword_grip", "Sword Grip", "Cylinder", "models/materials/timber.json", [0, 0.06, 0], [0.04, 0.14, 0.04]),
        mesh("sword_guard", "Sword Guard", "Box", "enemies/materials/gold.json", [0, 0.14, 0], [0.05, 0.03, 0.22]),
        mesh("sword_blade", "Sword Blade", "Box", "enemies/materials/blade.json", [0, 0.56, 0], [0.02, 0.8, 0.09]),
    ], active=False, rotation=WEAPON_TILT)
    cleaver = group("cleaver", "Cleaver", [
        mesh("cleaver_grip", "Cleaver Grip", "Cylinder", "models/materials/timber.json", [0, 0.07, 0], [0.04, 0.14, 0.04]),
        mesh("cleaver_blade", "Cleaver Blade", "Box", "enemies/materials/blade.json", [0, 0.3, 0.05], [0.025, 0.32, 0.16]),
    ], active=False, rotation=WEAPON_TILT)
    return [club, sword, cleaver]


def club_child():
    size = [hi - lo for lo, hi in zip(CLUB_HIT_MIN, CLUB_HIT_MAX)]
    center = [round((lo + hi) / 2 - hand, 4) for lo, hi, hand in zip(CLUB_HIT_MIN, CLUB_HIT_MAX, CLUB_HAND)]
    return {
        "id": "club",
        "name": "Club",
        "tag": "WoodenClub",
        "layer": WEAPON_LAYER,
        "position": CLUB_HAND,
        "components": [
            # Open only during an attack's hit window.
            {"type": "BoxCollider", "enabled": False, "isTrigger": True,
             "size": [round(s, 4) for s in size], "center": center},
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "AiWeaponInfo"},
        ],
        "children": weapon_looks(),
    }


def melee_base(content):
    path = "enemies/defander.json"
    doc = read(path, content)
    root = doc["template"]
    set_component(root, "AiDetection", {}, after="RagdollComponentsHandler")
    set_component(root, "KnightAnimationEventHandler", {"weaponObj": "#club"}, after="AiDetection")
    # The sword used to hang from the root as a look of its own; it is one of the club's now.
    remove_child(root, "sword")
    set_child(root, club_child())
    write(path, doc, content)


def melee_variant(stem, shown, materials, content):
    path = "enemies/%s.json" % stem
    doc = read(path, content)
    if "base" not in doc:
        return  # the base itself shows the club as built
    overrides = doc.setdefault("overrides", {})
    for look in WEAPON_LOOKS:
        change = overrides.setdefault(look, {})
        shown_in_base = look == "club_look"
        if (look == shown) == shown_in_base:
            change.pop("active", None)
        else:
            change["active"] = look == shown
        if not change:
            del overrides[look]
    for ident, material in materials.items():
        comps = overrides.setdefault(ident, {}).setdefault("components", {})
        comps.setdefault("MeshRenderer", {})["material"] = material
    write(path, doc, content)


# ---- the princess ------------------------------------------------------------------------

def area(ident, name, tag, radius):
    return {
        "id": ident,
        "name": name,
        "tag": tag,
        "layer": AREA_LAYER,
        "components": [{"type": "SphereCollider", "isTrigger": True, "radius": radius,
                        "center": PRINCESS_AREA_CENTER}],
    }


def princess(content):
    path = "levels/level_01.json"
    doc = read(path, content)
    her = ct.find(doc["template"], "princess")
    if her is None:
        raise KeyError("level 1 has no object with id 'princess'")
    set_component(her, "PrincessDetection", {"enemyAreaToAttack": "#princess_attack_area"},
                  after="RagdollComponentsHandler")
    set_child(her, area("princess_area", "Princess Area", "Princess", PRINCESS_AREA_RADIUS))
    set_child(her, area("princess_attack_area", "Princess Attack Area", "EnemyAttackArea",
                        PRINCESS_ATTACK_AREA_RADIUS))
    write(path, doc, content)


# ---- the giant and its rock --------------------------------------------------------------

def dust(ident, name, x):
    """A puff under a foot: a flat cloud and two small ones beside it, hidden until a step."""
    return {
        "id": ident,
        "name": name,
        "active": False,
        "position": [x, 0.03, 0.05],
        "children": [
            mesh(ident + "_cloud", "Cloud", "Sphere", "enemies/materials/dust.json", [0, 0, 0], [0.4, 0.08, 0.4]),
            mesh(ident + "_puff0", "Puff", "Sphere", "enemies/materials/dust.json", [0.14, 0.06, 0.08], [0.14, 0.12, 0.14]),
            mesh(ident + "_puff1", "Puff", "Sphere", "enemies/materials/dust.json", [-0.12, 0.05, -0.1], [0.12, 0.1, 0.12]),
        ],
    }


def giant(content):
    path = "enemies/rock_man.json"
    doc = read(path, content)
    root = doc["template"]
    hand = ct.find(root, "rock_in_hand")
    if hand is None:
        raise KeyError("the giant has no object with id 'rock_in_hand'")
    release = list(hand["position"])
    release[2] = round(release[2] + 0.15, 4)  # just in front of the rock held in the hand
    set_component(root, "SphereCollider", {"isTrigger": True, "radius": round(GIANT_REACH / GIANT_SCALE, 4),
                                           "center": [0, 0.6, 0]}, after="CharacterController")
    set_component(root, "Rigidbody", {"isKinematic": True, "useGravity": False}, after="SphereCollider")
    set_component(root, "RockManAttackDetection", {
        "missileSpawnPosition": "#rock_release",
        "objectToPool": "missiles/rock.json",
        "amountToPool": ROCK_POOL,
        "speed": ROCK_THROW_SPEED * ROCK_MASS,
    }, after="RagdollComponentsHandler")
    set_component(root, "RockManGaintEventHandler", {"rockInHand": "#rock_in_hand"}, after="RockManAttackDetection")
    set_component(root, "GaintManWalkingDustEventHandler", {"rightFootDust": "#dust_right", "leftFootDust": "#dust_left"},
                  after="RockManGaintEventHandler")
    set_child(root, {"id": "rock_release", "name": "Rock Release", "position": release})
    set_child(root, dust("dust_right", "Dust Right", 0.15))
    set_child(root, dust("dust_left", "Dust Left", -0.15))
    write(path, doc, content)


def rock(content):
    path = "missiles/rock.json"
    scale = ROCK_RADIUS * 2
    doc = {
        "template": {
            "id": "rock",
            "name": "Rock",
            "tag": "RockMissile",
            "layer": ROCK_LAYER,
            "scale": [scale, scale, scale],
            "components": [
                {"type": "Rigidbody", "mass": ROCK_MASS, "useGravity": True},
                {"type": "SphereCollider", "radius": 0.5},
                {"type": "MeshRenderer", "mesh": "Sphere", "material": "enemies/materials/rock_grey.json"},
                {"type": "RockMissileDetection", "explosionPrefab": "effects/rock_dust.json",
                 "bulletDamage": ROCK_DAMAGE, "explosionAreaRadius": ROCK_BLAST_RADIUS},
            ],
            "children": [
                mesh("rock_bump0", "Bump", "Sphere", "enemies/materials/rock_dark.json", [0.3, 0.2, 0.1], [0.5, 0.45, 0.5]),
                mesh("rock_bump1", "Bump", "Sphere", "enemies/materials/rock_dark.json", [-0.25, -0.2, 0.2], [0.45, 0.4, 0.45]),
            ],
        }
    }
    write(path, doc, content)


def rock_dust(content):
    path = "effects/rock_dust.json"
    pieces = [
        mesh("dust_cloud", "Cloud", "Sphere", "enemies/materials/dust.json", [0, 0.1, 0], [1.4, 0.25, 1.4]),
        mesh("dust_puff0", "Puff", "Sphere", "enemies/materials/dust.json", [0.45, 0.3, 0.2], [0.5, 0.45, 0.5]),
        mesh("dust_puff1", "Puff", "Sphere", "enemies/materials/dust.json", [-0.4, 0.25, 0.3], [0.45, 0.4, 0.45]),
        mesh("dust_puff2", "Puff", "Sphere", "enemies/materials/dust.json", [0.05, 0.35, -0.45], [0.5, 0.4, 0.5]),
        mesh("dust_chip0", "Chip", "Box", "enemies/materials/rock_grey.json", [0.6, 0.06, -0.3], [0.14, 0.1, 0.12], [20, 35, 0]),
        mesh("dust_chip1", "Chip", "Box", "enemies/materials/rock_dark.json", [-0.55, 0.05, -0.2], [0.12, 0.09, 0.14], [0, 60, 15]),
    ]
    doc = {"template": {"id": "rock_dust", "name": "Rock Dust", "components": [{"type": "DestroyItem"}],
                        "children": pieces}}
    write(path, doc, content)


def dust_material(content):
    path = "enemies/materials/dust.json"
    if not os.path.exists(os.path.join(content, path)):
        write(path, {"asset": "Material", "fields": {"color": [0.72, 0.64, 0.52, 1]}}, content)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    melee_base(content)
    for stem, (look, materials) in MELEE_VARIANTS.items():
        melee_variant(stem, look, materials, content)
    princess(content)
    dust_material(content)
    giant(content)
    rock(content)
    rock_dust(content)
    print("wrote the fight parts of the enemies, the princess and the giant under %s" % content)


if __name__ == "__main__":
    main()
