#!/usr/bin/env python3
"""Writes the towers' fight: their missiles, the bursts the missiles leave, and the combat
parts of the 27 tower templates.

    python3 tools/make_tower_combat.py [content]

Run it after tools/make_towers.py: that tool rewrites the towers' looks, and a unit's figure
(inside the look) carries its animation machine and, for the knight, the sword's collider.

It writes:
  missiles/<missile>_<level>.json   one missile per shooting kind and tower level (levels 1 and
                                    2 are variants of level 0 with their own damage): a rigid
                                    body without gravity, a solid sphere on the missile layer, a
                                    look, the missile component with its damage and burst;
                                    direct-hit missiles are tagged "CannonMissile" (enemies take
                                    their damage from that tag), area missiles hurt by themselves
  effects/<burst>.json              one burst per missile look: meshes only, removed by
                                    DestroyItem two seconds after they appear
  animations/unit_<unit>.json       the unit figures' machines: "Idle", and on the trigger
                                    "Attack" a short clip whose events release the shot (and
                                    swing the knight's sword), back to "Idle" at its end
  towers/ragdolls/<unit>_ragdoll.json  what a unit falls apart into when its tower is destroyed
  towers/<kind>_<level>.json        on each tower: TowerDetection on the root, and the trigger
                                    volumes on the tower-volume layer: "Range" (the shooter),
                                    "Detection Area" (EnemyDetectArea, a little wider than the
                                    range), "Tower Area" (enemies coming near turn to the tower)
                                    and "Attack Area" (an enemy standing against the tower
                                    strikes it), plus the shooter's "Launch Point"

The trigger volumes have no rigid body: a trigger meets every collider that moves, and the
enemies walk on character controllers. Their centres are raised to an enemy's middle while the
objects themselves stand on the ground, because an enemy that turns to the tower looks at the
"Tower Area" object and would tilt toward a point above the ground.

The tool owns the objects and components it writes (their ids and types are below); anything
else in the files is kept, so more parts can be added to a tower by hand.
"""
import copy
import sys
from collections import namedtuple

import content_tree as ct
import tower_combat_looks as looks
from make_towers import KINDS, LEVELS, TOWER_LAYER, read, set_component, template_path, write

TOWER_VOLUME_LAYER = 16  # meets only the enemies
MISSILE_LAYER = 18       # meets only the ground and the enemies: never the towers it leaves
RAGDOLL_LAYER = 10       # falls onto the ground

VOLUME_CENTER = [0, 0.9, 0]  # an enemy's middle (its capsule is 1.8 high)
TOWER_AREA_RADIUS = 2.3
WALL_AREA_RADIUS = 3.5       # the wall draws enemies from further off
ATTACK_AREA_RADIUS = 1.5     # reaches an enemy standing against the widest tower box
# The contact list is filled while an enemy stays in the detection area, one physics step after
# it entered; a shooter starts firing when an enemy enters its range and stops at once while
# the list is empty. The detection area reaches further than the range, so an enemy is on the
# list before it reaches the range (at 1.2 units a second it crosses the margin in 25 frames).
DETECTION_MARGIN = 0.5
# The missile's rigid body: mass 1, so the launch velocity is the shooter's speed. Gravity is
# off because every shooter aims at an enemy's feet along a straight line (the launch point is
# turned toward the target); a falling shot would land short of it.
MISSILE_MASS = 1
# An enemy's pivot is at its feet, and a shot aimed there grazes the ground in front of it. So a
# missile's collider and look ride this far above its pivot, and every launch point sits as far
# below the muzzle it stands for: what flies leaves the muzzle toward the enemy's middle.
MISSILE_RIDE = 0.9
UNIT_LAUNCH_POINT = [0, 0.0, 0.6]  # units fire level, from in front of the figure

Missile = namedtuple("Missile", "name component radius look burst")
MISSILES = {
    "arrow": Missile("Arrow", "ArrowDetection", 0.2, "arrow", "arrow_hit"),
    "cannon_ball": Missile("Cannon Ball", "CannonMissileDetection", 0.22, "cannon_ball", "cannon_blast"),
    "fireball": Missile("Fireball", "AreaMissileDetection", 0.3, "fireball", "fireball_blast"),
    "mage_bolt": Missile("Mage Bolt", "CannonMissileDetection", 0.2, "mage_bolt", "bolt_spark"),
    "gun_bullet": Missile("Gun Bullet", "CannonMissileDetection", 0.15, "gun_bullet", "bullet_hit"),
    "sword_slash": Missile("Sword Slash", "KnightSwordSlashDetection", 0.3, "sword_slash", "slash_spark"),
    "wind_gust": Missile("Wind Gust", "AreaMissileDetection", 0.35, "wind_gust", "gust_swirl"),
}
# Shot by the archer unit: the archers' arrow with the unit's own damage.
ARROW_VARIANTS = {"unit_arrow": ("arrow", "Unit Arrow")}
AREA_COMPONENT = "AreaMissileDetection"

# What each kind fights with. interval: timeToShoot, counted 0.1 a frame (5 = every 51 frames);
# speed: the launch impulse; area: the damage radius of area missiles, per level.
Fight = namedtuple("Fight", "shooter part missile interval damage range speed pool area")
FIGHTS = {
    "archers": Fight("ArcherShootingHandler", "bow", "arrow", (3, 2.5, 2), (1, 1.5, 2.1), (5.5, 6, 6.5), 20, 5, None),
    "cannon": Fight("TowerShootingHandler", "turret", "cannon_ball", (5, 4.5, 4), (2.2, 3.3, 4.4), (5, 5.5, 6), 16, 4, None),
    "fireball": Fight("TowerShootingHandler", "turret", "fireball", (6, 5, 4), (1.6, 2.4, 3.1), (5, 5.5, 6), 14, 4,
                      (1.5, 1.8, 2.2)),
    "mage": Fight("TowerShootingHandler", "turret", "mage_bolt", (4, 3.5, 3), (2, 3, 3.8), (6, 6.5, 7), 18, 5, None),
    "windfan": Fight("TowerShootingHandler", "turret", "wind_gust", (3, 2.5, 2), (0.6, 1, 1.4), (4.5, 5, 5.5), 14, 5,
                     (2.5, 2.8, 3.2)),
    "knight_unit": Fight("UnitAreaDetector", "unit", "sword_slash", (4, 3.5, 3), (2.4, 3.6, 4.8), (3, 3.2, 3.5), 12, 4, None),
    "archer_unit": Fight("UnitAreaDetector", "unit", "unit_arrow", (3, 2.5, 2), (1.4, 2, 2.8), (6, 6.5, 7), 20, 5, None),
    "gunman_unit": Fight("UnitAreaDetector", "unit", "gun_bullet", (2, 1.6, 1.2), (0.8, 1.2, 1.6), (5, 5.5, 6), 24, 6, None),
}
TURNED_PART_FIELD = {"ArcherShootingHandler": "archerOnTower", "TowerShootingHandler": "cannon"}

# The unit figures: the tower kind, their machine, the attack clip (length, events) and the
# parts their ragdoll is made of. Each clip is shorter than the unit's quickest attack
# interval, so an attack is never asked for while the last one still plays.
Unit = namedtuple("Unit", "stem clip_length events bones")
UNITS = {
    "knight": Unit("knight_unit", 0.5, [(0.1, "AttackEnable"), (0.2, "Shoot"), (0.35, "AttackDisable")],
                   ["legs", "body", "helmet"]),
    "archer": Unit("archer_unit", 0.3, [(0.15, "Shoot")], ["legs", "body", "head"]),
    "gunman": Unit("gunman_unit", 0.18, [(0.05, "Shoot")], ["legs", "coat", "head"]),
}
SWORD = "sword"  # the knight's sword in its look; its collider is switched on during a swing
SWORD_BLADE = {"center": [0, 0.55, 0], "size": [0.1, 0.9, 0.16]}

OWNED_IDS = {"range", "detectionArea", "towerArea", "attackArea", "launchPoint"}
KEY_ORDER = ["id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"]


def missile_path(missile, level):
    return "missiles/%s_%d.json" % (missile, level)


def burst_path(burst):
    return "effects/%s.json" % burst


def controller_path(unit):
    return "animations/unit_%s.json" % unit


def ragdoll_path(unit):
    return "towers/ragdolls/%s_ragdoll.json" % unit


def unit_of(stem):
    return next((u for u, spec in UNITS.items() if spec.stem == stem), None)


def merge_object(target, generated):
    """Writes the generated keys, components (by type) and children (by id) into `target`,
    keeping what else it has."""
    for key, value in generated.items():
        if key == "components":
            for comp in value:
                set_component(target, comp["type"], {k: v for k, v in comp.items() if k != "type"})
        elif key == "children":
            for child in value:
                kids = target.setdefault("children", [])
                mine = next((k for k in kids if k.get("id") == child["id"]), None)
                if mine is None:
                    mine = {}
                    kids.append(mine)
                merge_object(mine, child)
        else:
            target[key] = copy.deepcopy(value)
    keys = [k for k in KEY_ORDER if k in target] + [k for k in target if k not in KEY_ORDER]
    ordered = {k: target[k] for k in keys}
    target.clear()
    target.update(ordered)
    return target




def point_in_tower(tree, ident):
    """Where the object `ident` stands in its tower's own space (the root's pose left out)."""
    def visit(obj, parent):
        m = ct.mat_mul(parent, ct.local_matrix(obj))
        if obj.get("id") == ident:
            return m
        for child in obj.get("children", []):
            found = visit(child, m)
            if found is not None:
                return found
        return None

    for child in tree.get("children", []):
        m = visit(child, ct.IDENTITY)
        if m is not None:
            return [round(v, 3) for v in ct.mat_apply(m, (0, 0, 0))]
    raise SystemExit("the tower has no part '%s'" % ident)


# ---- missiles and bursts -------------------------------------------------------------------

def missile_component(spec, damage, radius):
    comp = {"type": spec.component, "explosionPrefab": burst_path(spec.burst), "bulletDamage": damage}
    if spec.component == AREA_COMPONENT:
        comp["explosionAreaRadius"] = radius
    return comp


def write_missile_level0(missile, damage, radius, content):
    spec = MISSILES[missile]
    root = {
        "id": "missile",
        "name": "%s 0" % spec.name,
        "layer": MISSILE_LAYER,
        "components": [
            {"type": "Rigidbody", "mass": MISSILE_MASS, "useGravity": False},
            {"type": "SphereCollider", "radius": spec.radius, "center": [0, MISSILE_RIDE, 0]},
            missile_component(spec, damage, radius),
        ],
        "children": [{"id": "look", "name": "Look", "position": [0, MISSILE_RIDE, 0],
                      "children": looks.missile_look(spec.look)}],
    }
    if spec.component != AREA_COMPONENT:
        root["tag"] = "CannonMissile"
    doc = read(missile_path(missile, 0), content) or {"template": {}}
    doc["template"] = merge_object(doc.get("template", {}), root)
    write(missile_path(missile, 0), doc, content)


def write_missile_variant(path, base, name, component, damage, radius, content):
    fields = {"bulletDamage": damage}
    if component == AREA_COMPONENT:
        fields["explosionAreaRadius"] = radius
    doc = read(path, content) or {}
    overrides = doc.get("overrides", {})
    ct.merge_override(overrides, "missile", {"name": name, "components": {component: fields}})
    write(path, {"base": base, "overrides": overrides}, content)


def write_missiles(content):
    """Each shooting kind's missile at each level, and the bursts they leave."""
    for stem, fight in FIGHTS.items():
        missile = fight.missile
        base_missile, shown = ARROW_VARIANTS.get(missile, (missile, None))
        spec = MISSILES[base_missile]
        shown = shown or spec.name
        for level in range(LEVELS):
            radius = fight.area[level] if fight.area else None
            damage = fight.damage[level]
            path = missile_path(missile, level)
            if level == 0 and missile in MISSILES:
                write_missile_level0(missile, damage, radius, content)
                continue
            base = missile_path(missile, level - 1) if level > 0 else missile_path(base_missile, 0)
            write_missile_variant(path, base, "%s %d" % (shown, level), spec.component, damage, radius, content)
    for spec in MISSILES.values():
        path = burst_path(spec.burst)
        doc = read(path, content) or {"template": {}}
        doc["template"] = merge_object(doc.get("template", {}), {
            "id": "burst",
            "name": spec.burst.replace("_", " ").title(),
            "components": [{"type": "DestroyItem"}],
            "children": looks.effect_look(spec.burst),
        })
        write(path, doc, content)


# ---- unit figures --------------------------------------------------------------------------

def write_controller(unit, content):
    spec = UNITS[unit]
    fields = {
        "parameters": [{"name": "Attack", "kind": "trigger"}, {"name": "Idle", "kind": "trigger"}],
        "states": [
            {"name": "Idle", "clip": {"length": 1.0, "loop": True}},
            {"name": "Attack", "clip": {"length": spec.clip_length,
                                        "events": [{"time": t, "method": m} for t, m in spec.events]}},
        ],
        "defaultState": "Idle",
        "transitions": [
            {"from": "any", "to": "Attack", "conditions": [{"parameter": "Attack"}]},
            {"from": "any", "to": "Idle", "conditions": [{"parameter": "Idle"}]},
            {"from": "Attack", "to": "Idle", "atEnd": True},
        ],
    }
    write(controller_path(unit), {"asset": "AnimatorController", "fields": fields}, content)


def write_ragdoll(unit, content):
    """The figure's main parts as they stand on a level-0 tower, falling from there."""
    spec = UNITS[unit]
    tree = ct.resolve(template_path(spec.stem, 0), content)
    parts = []
    for ident in spec.bones:
        obj = ct.find(tree, ident)
        if obj is None or obj.get("rotation"):
            raise SystemExit("%s: the ragdoll needs an upright part '%s'" % (spec.stem, ident))
        renderer = next(c for c in obj["components"] if c["type"] == "MeshRenderer")
        parts.append((ident, obj["name"], renderer["mesh"], renderer["material"],
                      point_in_tower(tree, ident), obj.get("scale", [1, 1, 1])))
    doc = read(ragdoll_path(unit), content) or {"template": {}}
    doc["template"] = merge_object(doc.get("template", {}), {
        "id": "ragdoll",
        "name": "%s Ragdoll" % unit.title(),
        "components": [{"type": "DestroyItem"}],
        "children": looks.ragdoll_pieces(parts, RAGDOLL_LAYER),
    })
    write(ragdoll_path(unit), doc, content)


# ---- the towers ----------------------------------------------------------------------------

def volume(ident, name, radius, tag=None, components=()):
    obj = {"id": ident, "name": name, "layer": TOWER_VOLUME_LAYER,
           "components": [{"type": "SphereCollider", "isTrigger": True, "radius": radius, "center": VOLUME_CENTER}]
           + list(components)}
    if tag:
        obj["tag"] = tag
    return obj


def detection_area(radius):
    return volume("detectionArea", "Detection Area", radius, components=[{"type": "EnemyDetectArea"}])


def shooter(stem, fight, level):
    comp = {
        "type": fight.shooter,
        "missileSpawnPosition": "#launchPoint",
        "objectToPool": missile_path(fight.missile, level),
        "amountToPool": fight.pool,
        "speed": fight.speed,
        "timeToShoot": fight.interval[level],
    }
    if fight.shooter in TURNED_PART_FIELD:
        comp[TURNED_PART_FIELD[fight.shooter]] = "#" + fight.part
    else:
        comp["anim"] = "#" + fight.part
        comp["ragdoll"] = ragdoll_path(unit_of(stem))
    return comp


def launch_point(stem, fight, level, content):
    if fight.shooter in TURNED_PART_FIELD:
        # Under the turned part's pivot: the shooter turns the point itself toward the target.
        x, y, z = point_in_tower(ct.resolve(template_path(stem, level), content), fight.part)
        return [x, round(y - MISSILE_RIDE, 3), z]
    return UNIT_LAUNCH_POINT


def combat_children(stem, content):
    fight = FIGHTS.get(stem)
    if fight is None:  # the wall: no shooter, it only draws the enemies to itself
        return [
            detection_area(WALL_AREA_RADIUS),
            volume("towerArea", "Tower Area", WALL_AREA_RADIUS, "TowerAreaDetector", [{"type": "WallAeraDetector"}]),
            volume("attackArea", "Attack Area", ATTACK_AREA_RADIUS, "EnemyAttackArea"),
        ]
    return [
        volume("range", "Range", fight.range[0], components=[shooter(stem, fight, 0)]),
        detection_area(fight.range[0] + DETECTION_MARGIN),
        volume("towerArea", "Tower Area", TOWER_AREA_RADIUS, "TowerAreaDetector"),
        volume("attackArea", "Attack Area", ATTACK_AREA_RADIUS, "EnemyAttackArea"),
        {"id": "launchPoint", "name": "Launch Point", "position": launch_point(stem, fight, 0, content)},
    ]


def arm_figure(root, unit):
    """The unit's figure in the look: its machine, the handler its shots go through and, for
    the knight, the sword that is switched on for each swing."""
    figure = ct.find(root, FIGHTS[UNITS[unit].stem].part)
    if figure is None:
        raise SystemExit("%s has no figure" % UNITS[unit].stem)
    merge_object(figure, {"components": [
        {"type": "Animator", "controller": controller_path(unit)},
        {"type": "TowerUnitShootEventHandler", "unitAreaDetector": "#range"},
    ]})
    if unit == "knight":
        sword = ct.find(root, SWORD)
        if sword is None:
            raise SystemExit("the knight has no sword")
        merge_object(sword, {"layer": TOWER_VOLUME_LAYER, "components": [
            {"type": "BoxCollider", "enabled": False, "isTrigger": True, **SWORD_BLADE}]})
        merge_object(figure, {"components": [{"type": "KnightSwordEventHandler", "weaponObj": "#" + SWORD}]})


def arm_level0(stem, content):
    path = template_path(stem, 0)
    doc = read(path, content)
    if doc is None or "template" not in doc:
        raise SystemExit("%s is missing: run tools/make_towers.py first" % path)
    root = doc["template"]
    if root.get("layer") != TOWER_LAYER:
        raise SystemExit("%s is not on the tower layer" % path)
    set_component(root, "TowerDetection", {})
    merge_object(root, {"children": combat_children(stem, content)})
    unit = unit_of(stem)
    if unit:
        arm_figure(root, unit)
    write(path, doc, content)


def arm_upgrade(stem, level, content):
    fight = FIGHTS.get(stem)
    if fight is None:
        return
    path = template_path(stem, level)
    doc = read(path, content)
    if doc is None or "overrides" not in doc:
        raise SystemExit("%s is missing: run tools/make_towers.py first" % path)
    overrides = doc["overrides"]
    ct.merge_override(overrides, "range", {"components": {
        "SphereCollider": {"radius": fight.range[level]},
        fight.shooter: {"objectToPool": missile_path(fight.missile, level), "timeToShoot": fight.interval[level]},
    }})
    ct.merge_override(overrides, "detectionArea", {"components": {
        "SphereCollider": {"radius": fight.range[level] + DETECTION_MARGIN}}})
    if fight.shooter in TURNED_PART_FIELD:
        ct.merge_override(overrides, "launchPoint", {"position": launch_point(stem, fight, level, content)})
    # The fight's entries last, whatever order make_towers.py left the look's in.
    for ident in [i for i in overrides if i in OWNED_IDS]:
        overrides[ident] = overrides.pop(ident)
    write(path, doc, content)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else ct.CONTENT
    write_missiles(content)
    for unit in UNITS:
        write_controller(unit, content)
        write_ragdoll(unit, content)
    for stem, _kind, _shown, _health in KINDS:
        arm_level0(stem, content)
        for level in range(1, LEVELS):
            arm_upgrade(stem, level, content)
    print("wrote %d missiles, %d bursts, %d unit machines and ragdolls, and the fight of %d towers under %s"
          % (len(FIGHTS) * LEVELS, len(MISSILES), len(UNITS), len(KINDS) * LEVELS, content))


if __name__ == "__main__":
    main()
