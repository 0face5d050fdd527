"""The looks of the towers' fight: what each missile shows in flight, the burst it leaves where
it strikes, and the pieces a unit falls apart into. Used by make_tower_combat.py.

Every look is a list of primitive meshes as content objects. A missile's look points along +Z,
the way it flies; an effect stands on +Y, which the impact turns onto the struck surface's
normal.
"""
import math

WOOD = "models/materials/timber.json"
STEEL = "models/materials/steel.json"
IRON = "models/materials/iron.json"
WHITE = "models/materials/stone_white.json"
FIRE = "models/materials/fire.json"
FLAME = "models/materials/flame_core.json"
CRYSTAL = "models/materials/crystal.json"
PURPLE = "models/materials/royal_purple.json"
GOLD = "models/materials/gold.json"
SKY = "models/materials/sky_blue.json"
SMOKE = "materials/metal.json"
SPARK = "materials/merge_spark.json"

ALONG_Z = [90, 0, 0]   # turns a mesh's own +Y (a cone's tip, a cylinder's axis) onto +Z
BACK_Z = [-90, 0, 0]


def mesh(ident, name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None):
    obj = {"id": ident, "name": name, "position": list(position), "scale": list(scale),
           "components": [{"type": "MeshRenderer", "mesh": shape, "material": material}]}
    if rotation:
        obj["rotation"] = list(rotation)
    return obj


def _ring(prefix, name, count, radius, height, size, material, shape="Box"):
    """Pieces spread on a circle around +Y, each turned to face out."""
    out = []
    for i in range(count):
        a = 2 * math.pi * i / count
        out.append(mesh("%s%d" % (prefix, i), "%s %d" % (name, i), shape, material,
                        position=(round(radius * math.sin(a), 3), height, round(radius * math.cos(a), 3)),
                        scale=size, rotation=(0, round(math.degrees(a), 1), 0)))
    return out


# ---- missiles in flight ------------------------------------------------------------------

def missile_look(look):
    if look == "arrow":
        return [
            mesh("shaft", "Shaft", "Box", WOOD, scale=(0.05, 0.05, 0.7)),
            mesh("head", "Head", "Cone", STEEL, position=(0, 0, 0.4), scale=(0.12, 0.16, 0.12), rotation=ALONG_Z),
            mesh("fletching", "Fletching", "Box", WHITE, position=(0, 0, -0.3), scale=(0.18, 0.02, 0.14)),
        ]
    if look == "cannon_ball":
        return [
            mesh("ball", "Ball", "Sphere", IRON, scale=(0.4, 0.4, 0.4)),
            mesh("glint", "Glint", "Sphere", STEEL, position=(0.08, 0.1, 0.06), scale=(0.1, 0.1, 0.1)),
        ]
    if look == "fireball":
        return [
            mesh("core", "Core", "Sphere", FLAME, scale=(0.34, 0.34, 0.34)),
            mesh("flame", "Flame", "Sphere", FIRE, scale=(0.52, 0.52, 0.52)),
            mesh("tail", "Tail", "Cone", FIRE, position=(0, 0, -0.42), scale=(0.36, 0.5, 0.36), rotation=BACK_Z),
        ]
    if look == "mage_bolt":
        return [
            mesh("crystal", "Crystal", "Box", CRYSTAL, scale=(0.2, 0.2, 0.2), rotation=(45, 0, 45)),
            mesh("glow", "Glow", "Sphere", PURPLE, scale=(0.32, 0.32, 0.32)),
            mesh("trail", "Trail", "Cone", CRYSTAL, position=(0, 0, -0.32), scale=(0.14, 0.34, 0.14), rotation=BACK_Z),
        ]
    if look == "gun_bullet":
        return [
            mesh("slug", "Slug", "Capsule", GOLD, scale=(0.1, 0.1, 0.1), rotation=ALONG_Z),
            mesh("streak", "Streak", "Box", SPARK, position=(0, 0, -0.2), scale=(0.03, 0.03, 0.3)),
        ]
    if look == "sword_slash":
        # A flat crescent across the flight, bowed toward where it flies.
        return [
            mesh("arc_mid", "Arc Middle", "Box", WHITE, position=(0, 0, 0.08), scale=(0.4, 0.05, 0.08)),
            mesh("arc_left", "Arc Left", "Box", STEEL, position=(-0.3, 0, -0.02), scale=(0.3, 0.04, 0.07), rotation=(0, -35, 0)),
            mesh("arc_right", "Arc Right", "Box", STEEL, position=(0.3, 0, -0.02), scale=(0.3, 0.04, 0.07), rotation=(0, 35, 0)),
        ]
    if look == "wind_gust":
        return [
            mesh("swirl_outer", "Swirl Outer", "Cylinder", SKY, scale=(0.7, 0.04, 0.7), rotation=ALONG_Z),
            mesh("swirl_inner", "Swirl Inner", "Cylinder", WHITE, position=(0, 0, 0.1), scale=(0.42, 0.05, 0.42), rotation=ALONG_Z),
            mesh("puff", "Puff", "Sphere", SKY, position=(0, 0, -0.2), scale=(0.3, 0.3, 0.3)),
        ]
    raise KeyError(look)


# ---- bursts where missiles strike -----------------------------------------------------------

def effect_look(effect):
    if effect == "arrow_hit":
        return ([mesh("puff", "Puff", "Sphere", WHITE, position=(0, 0.08, 0), scale=(0.22, 0.12, 0.22))]
                + _ring("splinter", "Splinter", 4, 0.16, 0.06, (0.04, 0.04, 0.2), WOOD))
    if effect == "cannon_blast":
        return ([mesh("blast", "Blast", "Sphere", FIRE, position=(0, 0.25, 0), scale=(0.9, 0.7, 0.9)),
                 mesh("flash", "Flash", "Sphere", FLAME, position=(0, 0.25, 0), scale=(0.5, 0.45, 0.5)),
                 mesh("smoke", "Smoke", "Cylinder", SMOKE, position=(0, 0.03, 0), scale=(1.3, 0.05, 1.3))]
                + _ring("shard", "Shard", 5, 0.55, 0.1, (0.12, 0.12, 0.12), IRON))
    if effect == "fireball_blast":
        # Wide and low: it shows how far the fire reaches.
        return ([mesh("scorch", "Scorch", "Cylinder", FIRE, position=(0, 0.03, 0), scale=(3.0, 0.04, 3.0)),
                 mesh("fire", "Fire", "Sphere", FIRE, position=(0, 0.4, 0), scale=(1.2, 0.9, 1.2)),
                 mesh("heart", "Heart", "Sphere", FLAME, position=(0, 0.4, 0), scale=(0.7, 0.6, 0.7))]
                + _ring("tongue", "Tongue", 6, 1.0, 0.3, (0.3, 0.6, 0.3), FIRE, shape="Cone"))
    if effect == "bolt_spark":
        return ([mesh("glow", "Glow", "Sphere", PURPLE, position=(0, 0.2, 0), scale=(0.6, 0.6, 0.6))]
                + _ring("shard", "Shard", 5, 0.35, 0.25, (0.12, 0.12, 0.12), CRYSTAL))
    if effect == "bullet_hit":
        return ([mesh("flash", "Flash", "Sphere", FLAME, position=(0, 0.05, 0), scale=(0.2, 0.2, 0.2))]
                + _ring("spark", "Spark", 4, 0.12, 0.08, (0.03, 0.03, 0.14), GOLD))
    if effect == "slash_spark":
        return [
            mesh("cut_a", "Cut A", "Box", WHITE, position=(0, 0.05, 0), scale=(0.7, 0.03, 0.06), rotation=(0, 35, 0)),
            mesh("cut_b", "Cut B", "Box", STEEL, position=(0, 0.06, 0), scale=(0.6, 0.03, 0.05), rotation=(0, -35, 0)),
            mesh("flash", "Flash", "Sphere", SPARK, position=(0, 0.05, 0), scale=(0.18, 0.18, 0.18)),
        ]
    if effect == "gust_swirl":
        return ([mesh("gust", "Gust", "Cylinder", SKY, position=(0, 0.03, 0), scale=(4.6, 0.03, 4.6)),
                 mesh("eye", "Eye", "Cylinder", WHITE, position=(0, 0.4, 0), scale=(1.2, 0.04, 1.2))]
                + _ring("wisp", "Wisp", 6, 1.5, 0.5, (0.5, 0.05, 0.12), WHITE))
    raise KeyError(effect)


# ---- a unit falling apart ---------------------------------------------------------------------

def ragdoll_pieces(figure_parts, layer):
    """Dynamic bones from the figure's parts (id, name, mesh, material, position, scale) as they
    stand on their tower. Each collider is a little smaller than its mesh, so that bones that
    touch on the figure do not start inside each other and fly apart."""
    pieces = []
    for ident, name, shape, material, position, scale in figure_parts:
        if shape == "Sphere":
            collider = {"type": "SphereCollider", "radius": 0.45}
        else:
            collider = {"type": "BoxCollider", "size": [0.9, 0.9, 0.9]}
        pieces.append({
            "id": ident,
            "name": name,
            "layer": layer,
            "position": position,
            "scale": scale,
            "components": [
                {"type": "MeshRenderer", "mesh": shape, "material": material},
                collider,
                {"type": "Rigidbody", "mass": 1},
            ],
        })
    return pieces
