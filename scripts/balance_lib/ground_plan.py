"""A level's ground plan seen from above, read from the designer data: the ground and the
obstacles the navigation mesh is built from (houses, trees, fences ...) as rectangles on the
x-z plane, and the level's marked places (townspeople's destinations, enemy spawn points, the
drop point)."""

import json
import math
import os
from dataclasses import dataclass, field


class PlanError(Exception):
    pass


@dataclass
class GroundPlan:
    template: str
    ground: list = field(default_factory=list)  # rectangles: 4 (x, z) corners each
    obstacles: list = field(default_factory=list)
    destinations: list = field(default_factory=list)  # (x, z)
    enemy_spawns: list = field(default_factory=list)
    drop_point: object = None

    def bounds(self):
        pts = [p for r in self.ground + self.obstacles for p in r]
        pts += self.destinations + self.enemy_spawns + ([self.drop_point] if self.drop_point else [])
        if not pts:
            return (-50.0, 50.0, -50.0, 50.0)
        xs, zs = [p[0] for p in pts], [p[1] for p in pts]
        return (min(xs), max(xs), min(zs), max(zs))


class _Place:
    """Where an object's local x-z points land in the level: scale, then yaw, then offset.
    Scales multiply down the tree, so a stretch that is not the same on x and z above a turned
    object is only approximated (the shipped levels stretch nothing)."""

    def __init__(self, x=0.0, z=0.0, yaw=0.0, sx=1.0, sz=1.0):
        self.x, self.z, self.yaw, self.sx, self.sz = x, z, yaw, sx, sz

    def apply(self, px, pz):
        px, pz = px * self.sx, pz * self.sz
        c, s = math.cos(math.radians(self.yaw)), math.sin(math.radians(self.yaw))
        # Yaw 90 turns +z (forward) onto +x.
        return (self.x + px * c + pz * s, self.z - px * s + pz * c)

    def child(self, transform):
        pos = _vec(transform.get("position"), (0, 0, 0))
        rot = _vec(transform.get("rotation"), (0, 0, 0))
        scale = _vec(transform.get("scale"), (1, 1, 1))
        x, z = self.apply(pos[0], pos[2])
        return _Place(x, z, self.yaw + rot[1], self.sx * scale[0], self.sz * scale[2])


def _vec(v, default):
    if isinstance(v, list) and len(v) == 3 and all(isinstance(c, (int, float)) for c in v):
        return v
    return default


def _rect(place, center, size):
    cx, cz = center[0], center[2]
    hx, hz = size[0] / 2, size[2] / 2
    return [place.apply(cx + dx, cz + dz) for dx, dz in ((-hx, -hz), (hx, -hz), (hx, hz), (-hx, hz))]


def template_of_level(data_dir, level):
    """The level template file named by levels.json and prefabs.json for level index `level`."""
    try:
        with open(os.path.join(data_dir, "levels.json"), encoding="utf-8") as f:
            models = json.load(f)["levelModels"]
        with open(os.path.join(data_dir, "prefabs.json"), encoding="utf-8") as f:
            prefabs = json.load(f)["levelPrefabs"]
        return os.path.join(data_dir, prefabs[models[level]["prefabId"]])
    except (OSError, ValueError, KeyError, IndexError, TypeError) as e:
        raise PlanError(f"{data_dir}: no level template for level {level} ({e!r})")


def load(data_dir, level):
    path = template_of_level(data_dir, level)
    try:
        with open(path, encoding="utf-8") as f:
            root = json.load(f)
    except (OSError, ValueError) as e:
        raise PlanError(f"{path}: unreadable level template ({e})")
    plan = GroundPlan(template=os.path.relpath(path, data_dir))
    where = {}  # object path from the root -> its place

    def walk(obj, place, path):
        place = place.child(obj.get("transform") or {})
        where[path] = place
        for comp in obj.get("components") or []:
            if comp.get("type") == "NavMeshSource":
                size = _vec(comp.get("size"), (1, 1, 1))
                rect = _rect(place, _vec(comp.get("center"), (0, 0, 0)), size)
                (plan.ground if comp.get("kind") == "ground" else plan.obstacles).append(rect)
        for ch in obj.get("children") or []:
            name = ch.get("name", "")
            walk(ch, place, f"{path}/{name}" if path else name)

    walk(root, _Place(), "")
    view = next((c for c in root.get("components") or [] if c.get("type") == "LevelView"), {})

    def point(ref):
        p = where.get(ref) if isinstance(ref, str) else None
        return (p.x, p.z) if p else None

    plan.destinations = [p for p in map(point, view.get("destinations") or []) if p]
    plan.enemy_spawns = [p for p in map(point, view.get("enemiesSpawnPoints") or []) if p]
    plan.drop_point = point(view.get("grabbedNeutralsDestPos"))
    return plan
