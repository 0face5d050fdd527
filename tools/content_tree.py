"""Reads content templates as the game does (a variant is its base with the overrides applied)
and places their objects in the world, for the generators under tools/.

Only what the tools need: object trees, local poses (Euler angles applied Z, then X, then Y),
mesh renderers and their materials.
"""
import copy
import json
import math
import os

CONTENT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))

LOOK_KEYS = ("name", "tag", "layer", "active", "position", "rotation", "scale")


def load(path, content=CONTENT):
    with open(os.path.join(content, path)) as f:
        return json.load(f)


def find(obj, ident):
    """The object with that id in a tree, or None."""
    if obj.get("id") == ident:
        return obj
    for child in obj.get("children", []):
        found = find(child, ident)
        if found is not None:
            return found
    return None


def walk(obj):
    yield obj
    for child in obj.get("children", []):
        yield from walk(child)


def apply_overrides(tree, overrides):
    for ident, change in overrides.items():
        target = find(tree, ident)
        if target is None:
            raise KeyError("no object with id '%s'" % ident)
        for key, value in change.items():
            if key == "components":
                comps = target.setdefault("components", [])
                for ctype, fields in value.items():
                    comp = next((c for c in comps if c.get("type") == ctype), None)
                    if comp is None:
                        comp = {"type": ctype}
                        comps.append(comp)
                    comp.update(copy.deepcopy(fields))
            else:
                target[key] = copy.deepcopy(value)
    return tree


def resolve(path, content=CONTENT):
    """The object tree of a template or template variant, as the game builds it."""
    doc = load(path, content)
    if "template" in doc:
        return copy.deepcopy(doc["template"])
    return apply_overrides(resolve(doc["base"], content), doc.get("overrides", {}))


# ---- poses -------------------------------------------------------------------------------

def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def mat_apply(m, p, w=1.0):
    return tuple(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] * w for i in range(3))


def rotation_matrix(euler_degrees):
    x, y, z = (math.radians(a) for a in euler_degrees)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]

    def m3(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return m3(ry, m3(rx, rz))


def local_matrix(obj):
    px, py, pz = obj.get("position", [0, 0, 0])
    sx, sy, sz = obj.get("scale", [1, 1, 1])
    r = rotation_matrix(obj.get("rotation", [0, 0, 0]))
    return [[r[0][0] * sx, r[0][1] * sy, r[0][2] * sz, px],
            [r[1][0] * sx, r[1][1] * sy, r[1][2] * sz, py],
            [r[2][0] * sx, r[2][1] * sy, r[2][2] * sz, pz],
            [0, 0, 0, 1]]


IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def meshes(tree, root_matrix=None, include_root_pose=True):
    """(world matrix, mesh name, material path) of every shown mesh renderer of a tree; hidden
    objects and their children draw nothing."""
    out = []

    def visit(obj, parent):
        if obj.get("active", True) is False:
            return
        m = mat_mul(parent, local_matrix(obj))
        for comp in obj.get("components", []):
            if comp.get("type") == "MeshRenderer" and comp.get("enabled", True):
                out.append((m, comp.get("mesh", "Box"), comp.get("material")))
        for child in obj.get("children", []):
            visit(child, m)

    start = root_matrix or IDENTITY
    if include_root_pose:
        visit(tree, start)
    else:
        flat = dict(tree)
        flat.pop("position", None)
        flat.pop("rotation", None)
        flat.pop("scale", None)
        visit(flat, start)
    return out


# Corners of each primitive's bounds before scaling (see platform/mesh_renderer.h).
_HALF = {"Box": (0.5, 0.5, 0.5), "Sphere": (0.5, 0.5, 0.5), "Cylinder": (0.5, 0.5, 0.5),
         "Cone": (0.5, 0.5, 0.5), "Capsule": (0.5, 1.0, 0.5), "Plane": (0.5, 0.0, 0.5)}


def bounds(tree, include_root_pose=True):
    """World-space box (min, max) around every shown mesh of a tree."""
    lo, hi = [math.inf] * 3, [-math.inf] * 3
    for m, mesh, _ in meshes(tree, include_root_pose=include_root_pose):
        hx, hy, hz = _HALF[mesh]
        for cx in (-hx, hx):
            for cy in (-hy, hy):
                for cz in (-hz, hz):
                    p = mat_apply(m, (cx, cy, cz))
                    for i in range(3):
                        lo[i] = min(lo[i], p[i])
                        hi[i] = max(hi[i], p[i])
    return lo, hi


def material_color(path, content=CONTENT):
    fields = load(path, content).get("fields", {}) if path else {}
    return fields.get("color", [1, 1, 1, 1]), fields.get("unlit", False)


def dumps(value, indent=0):
    """JSON as the content files are written: two-space indents, short lists of plain values on
    one line."""
    pad = "  " * indent
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ['%s  %s: %s' % (pad, json.dumps(k), dumps(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in value):
            inline = "[" + ", ".join(json.dumps(v) for v in value) + "]"
            if len(inline) + len(pad) < 100:
                return inline
        items = ["%s  %s" % (pad, dumps(v, indent + 1)) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)


def merge_override(overrides, ident, change):
    """Merges `change` into a variant's override of object `ident`: component fields join the
    fields already overridden, other keys replace theirs."""
    target = overrides.setdefault(ident, {})
    for key, value in change.items():
        if key == "components":
            comps = target.setdefault("components", {})
            for ctype, fields in value.items():
                comps.setdefault(ctype, {}).update(fields)
        else:
            target[key] = value
