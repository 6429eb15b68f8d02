#!/usr/bin/env python3
"""Writes the match scenes (content/scenes/Arena01.json, Team01.json, BRMap01.json) and the map
materials and props they use (content/assets/materials/level/, content/templates/level/).

A map is a few hundred boxes, markers and references between them; writing that by hand invites
misplaced ramps and dangling paths, so each map is described here with small building helpers and
written out. Every value is fixed, so running it again gives the same files.

Conventions of the maps:
- Y is up, the ground's top is at height 0, one unit is about half a character's height.
- Everything solid has a collider. Walkable surfaces carry a NavMeshArea: area 0 is open ground,
  1 ramps and stairs, 2 the lanes traps patrol (dearer, so bots avoid them), 3 sand and shallows.
  Every other static collider is an obstacle of the navigation mesh.
- Walls that may stand between the camera and the player carry the tag "Wall" (the follow camera
  makes them see-through); glass panes are the breakable GlassPane template.
- Bushes are trigger volumes (the navigation mesh walks through them) tagged "Bush".

Run from the repository root: tools/mapgen/make_maps.py
"""
import json
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))

AREA_GROUND, AREA_RAMP, AREA_TRAP_LANE, AREA_SAND = 0, 1, 2, 3
AREA_COSTS = [1, 1.5, 4, 2]
# The battle-royale gameplay manager that runs the zone and the aircraft (None: the plain gameplay
# manager, and the island's zone markers wait for it).
ZONE_CONTROLLER = "BRGameplayManager"
# Hiding areas, patrolling traps and the pickup and power-up tables (off: bushes and traps are scenery).
WORLD_OBJECTS = True

# ------------------------------------------------------------------------------------ materials
# Shared looks of the maps (assets/materials/level/<Name>.json). Colours are picked to read apart on
# a phone: light ground, darker walls, saturated team colours, warm props.
MATERIALS = {
    "LevelFloor": {"color": "#B9B2A4"},
    "LevelFloorDark": {"color": "#8F8676"},
    "LevelGrass": {"color": "#6FA35A"},
    "LevelGrassDark": {"color": "#5B8A48"},
    "LevelSand": {"color": "#E3D09A"},
    "LevelRoad": {"color": "#B89F7A"},
    "LevelWater": {"color": "#3C86C6"},
    "LevelWall": {"color": "#7E7467"},
    "LevelWallLight": {"color": "#A8998A"},
    "LevelCover": {"color": "#B07A48"},
    "LevelCrate": {"color": "#C08A4E"},
    "LevelMetal": {"color": "#77838F"},
    "LevelRamp": {"color": "#B5AC9C"},
    "LevelPlatform": {"color": "#9E9486"},
    "LevelBush": {"color": "#3F8A3A"},
    "LevelBushLight": {"color": "#56A145"},
    "LevelBushInside": {"color": "#66BB6A60", "transparent": True},
    "LevelTrunk": {"color": "#6B4A2E"},
    "LevelRock": {"color": "#8C8A86"},
    "LevelTeamA": {"color": "#3D6FB5"},
    "LevelTeamAFloor": {"color": "#9DB4D6"},
    "LevelTeamB": {"color": "#B53D3D"},
    "LevelTeamBFloor": {"color": "#D6A09D"},
    "LevelTrap": {"color": "#E0452B"},
    "LevelTrapLane": {"color": "#6E5A4E"},
    "LevelTrapBlade": {"color": "#D9D9D9"},
    "LevelRoof": {"color": "#9C5A3C"},
    "LevelZone": {"color": "#4FC3F759", "unlit": True, "transparent": True},
    "LevelAirplane": {"color": "#ECEFF1"},
    "LevelAirplaneAccent": {"color": "#E65100"},
    "LevelSeeThroughWall": {"color": "#FFFFFF40", "transparent": True},
}


def mat(name):
    return [{"asset": name}]


# Ground pictures (textures/level_*.png), light grey so a material's colour tints them; one picture is
# one tile of TILE units.
TILE = 4.0


def tile_picture(kind, size=64):
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            v = 236
            if kind == "tiles":
                if x < 2 or y < 2:
                    v = 196
                elif (x // 32 + y // 32) % 2:
                    v = 226
            elif kind == "grass":
                # Soft stripes of mown grass with a few darker blades.
                v = 232 if (y // 16) % 2 else 244
                if (x * 7 + y * 13) % 23 == 0:
                    v -= 26
            elif kind == "sand":
                v = 240 - ((x * 31 + y * 17) % 11) * 2
            row += bytes((v, v, v, 255))
        rows.append(b"\x00" + bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


GROUND_TEXTURES = {"LevelRoad": "sand", "LevelFloor": "tiles", "LevelFloorDark": "tiles", "LevelTeamAFloor": "tiles",
                   "LevelTeamBFloor": "tiles", "LevelGrass": "grass", "LevelGrassDark": "grass",
                   "LevelSand": "sand", "LevelPlatform": "tiles"}


def ground(material, sx, sz):
    """A ground material tiled to the piece's size: the tiles keep their size on every floor."""
    kind = GROUND_TEXTURES.get(material)
    if not kind:
        return mat(material)
    look = dict(MATERIALS[material])
    look["texture"] = "level_" + kind
    look["tiling"] = [rnd(max(1.0, sx / TILE)), rnd(max(1.0, sz / TILE))]
    return [look]


# ------------------------------------------------------------------------------------ scene nodes
class Scene:
    def __init__(self):
        self.objects = []
        self.groups = {}

    def group(self, name):
        if name not in self.groups:
            g = {"name": name, "children": []}
            self.groups[name] = g
            self.objects.append(g)
        return self.groups[name]

    def add(self, group, node):
        self.group(group)["children"].append(node)
        return "%s/%s" % (group, node["name"])


def rnd(v):
    """Rounded numbers keep the files short and stable."""
    if isinstance(v, (list, tuple)):
        return [rnd(x) for x in v]
    if isinstance(v, float):
        r = round(v, 3)
        return int(r) if r == int(r) else r
    return v


def node(name, pos, rot=None, scale=None, comps=None, tag=None, children=None, active=True):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if not active:
        n["active"] = False
    n["position"] = rnd(pos)
    if rot and any(rot):
        n["rotation"] = rnd(rot)
    if scale:
        n["scale"] = rnd(scale)
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def renderer(material, primitive="Box", size=None):
    materials = ground(material, size[0], size[2]) if size else mat(material)
    return {"type": "MeshRenderer", "fields": {"primitive": primitive, "materials": materials}}


def box_collider(trigger=False):
    fields = {"isTrigger": True} if trigger else {}
    return {"type": "BoxCollider", "fields": fields} if fields else {"type": "BoxCollider"}


def nav_area(area):
    return {"type": "NavMeshArea", "fields": {"area": area}}


class Builder:
    """Adds level pieces to a scene with unique names per kind."""

    def __init__(self, scene):
        self.scene = scene
        self.counts = {}

    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return "%s%02d" % (kind, self.counts[kind])

    def solid(self, group, kind, center, size, material, rot=None, area=None, tag=None, primitive="Box"):
        comps = [renderer(material, primitive, size if area is not None and primitive == "Box" else None),
                 box_collider()]
        if area is not None:
            comps.append(nav_area(area))
        return self.scene.add(group, node(self.name(kind), center, rot, size, comps, tag))

    def floor(self, group, x0, z0, x1, z1, material, top=0.0, thickness=1.0, area=AREA_GROUND, kind="Floor"):
        return self.solid(group, kind, ((x0 + x1) / 2, top - thickness / 2, (z0 + z1) / 2),
                          (x1 - x0, thickness, z1 - z0), material, area=area)

    def wall(self, group, x0, z0, x1, z1, height, material="LevelWall", thickness=1.0, base=0.0):
        """A wall from (x0, z0) to (x1, z1) along one axis, standing on `base`."""
        length = max(abs(x1 - x0), abs(z1 - z0))
        along_x = abs(x1 - x0) >= abs(z1 - z0)
        size = (length + (thickness if along_x else 0), height, thickness) if along_x else \
            (thickness, height, length)
        return self.solid(group, "Wall", ((x0 + x1) / 2, base + height / 2, (z0 + z1) / 2), size, material,
                          tag="Wall")

    def road(self, group, a, b, width, material="LevelRoad", top=0.03):
        """A flat strip of path from a to b (x, z), a hair above the ground it lies on."""
        (ax, az), (bx, bz) = a, b
        length = math.hypot(bx - ax, bz - az)
        yaw = math.degrees(math.atan2(bx - ax, bz - az))
        return self.solid(group, "Road", ((ax + bx) / 2, top - 0.05, (az + bz) / 2), (width, 0.1, length), material,
                          rot=(0, yaw, 0), area=AREA_GROUND)

    def platform(self, group, cx, cz, sx, sz, top, material="LevelPlatform"):
        return self.solid(group, "Platform", (cx, top / 2, cz), (sx, top, sz), material, area=AREA_GROUND)

    def ramp(self, group, foot, head, width, top, material="LevelRamp", base=0.0):
        """A ramp rising from `foot` (x, z) on height `base` to `head` (x, z) on height `top`."""
        (fx, fz), (hx, hz) = foot, head
        run = math.hypot(hx - fx, hz - fz)
        rise = top - base
        length = math.hypot(run, rise)
        pitch = math.degrees(math.atan2(rise, run))
        yaw = math.degrees(math.atan2(hx - fx, hz - fz))
        thickness = 0.3
        # The slab's top surface runs from the foot to the head; its centre sits half a thickness
        # below the middle of that surface, along the slab's own up direction.
        dx, dz = (hx - fx) / run, (hz - fz) / run
        sp, cp = math.sin(math.radians(pitch)), math.cos(math.radians(pitch))
        cx = (fx + hx) / 2 + sp * dx * thickness / 2
        cz = (fz + hz) / 2 + sp * dz * thickness / 2
        cy = (base + top) / 2 - cp * thickness / 2
        return self.solid(group, "Ramp", (cx, cy, cz), (width, thickness, length + 0.2), material,
                          rot=(-pitch, yaw, 0), area=AREA_RAMP)

    def crate(self, group, x, z, size=1.4, base=0.0, yaw=0, material="LevelCrate"):
        return self.solid(group, "Crate", (x, base + size / 2, z), (size, size, size), material, rot=(0, yaw, 0))

    def cover(self, group, x, z, length, height=1.1, yaw=0, material="LevelCover", base=0.0):
        return self.solid(group, "Cover", (x, base + height / 2, z), (length, height, 0.8), material,
                          rot=(0, yaw, 0), tag="Wall" if height > 1.8 else None)

    def pillar(self, group, x, z, height=3.0, radius=0.7, material="LevelWallLight", base=0.0):
        return self.solid(group, "Pillar", (x, base + height / 2, z), (radius * 2, height / 2, radius * 2), material,
                          primitive="Cylinder")

    def rock(self, group, x, z, size, yaw, material="LevelRock"):
        return self.solid(group, "Rock", (x, size[1] / 2 - 0.2, z), size, material, rot=(0, yaw, 0))

    def glass(self, group, x, z, yaw=0, base=0.0):
        n = {"name": self.name("Glass"), "template": "GlassPane", "position": rnd([x, base, z])}
        if yaw:
            n["rotation"] = rnd([0, yaw, 0])
        return self.scene.add(group, n)

    def bush(self, group, x, z, sx, sz, base=0.0):
        """A patch of foliage: a hiding area the size of the patch and a few overlapping balls, which
        turn see-through for the player inside."""
        name = self.name("Bush")
        balls, looks = [], []
        nx, nz = max(1, round(sx / 1.8)), max(1, round(sz / 1.8))
        for i in range(nx):
            for j in range(nz):
                px = -sx / 2 + sx * (i + 0.5) / nx
                pz = -sz / 2 + sz * (j + 0.5) / nz
                s = 1.9 + 0.35 * ((i * 7 + j * 3) % 3)
                shade = "LevelBush" if (i + j) % 2 == 0 else "LevelBushLight"
                leaves = "Leaves%d" % (len(balls) + 1)
                balls.append(node(leaves, (px, 0.7 + 0.1 * ((i + j) % 2), pz), None, (s, 1.5, s),
                                  [renderer(shade, "Sphere")]))
                looks.append({"renderer": "%s/%s/%s:MeshRenderer" % (group, name, leaves),
                              "outsideMaterials": mat(shade), "insideMaterials": mat("LevelBushInside")})
        comps = [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": rnd([sx, 2.0, sz]),
                                                    "center": [0, 1, 0]}}]
        if WORLD_OBJECTS:
            comps.append({"type": "HideArea", "fields": {"rendererAndMaterials": looks}})
        return self.scene.add(group, node(name, (x, base, z), comps=comps, tag="Bush", children=balls))

    def tree(self, group, x, z, height=4.0):
        trunk = node("Trunk", (0, height * 0.3, 0), None, (0.5, height * 0.3, 0.5), [renderer("LevelTrunk", "Cylinder")])
        crown = node("Crown", (0, height * 0.75, 0), None, (2.6, 2.4, 2.6), [renderer("LevelBush", "Sphere")])
        comps = [{"type": "BoxCollider", "fields": {"size": rnd([0.6, height * 0.6, 0.6]),
                                                    "center": rnd([0, height * 0.3, 0])}}]
        return self.scene.add(group, node(self.name("Tree"), (x, 0, z), comps=comps, children=[trunk, crown]))

    def trap(self, group, waypoints, base=0.0):
        """A spike trap on a patrol route; the route's waypoints are plain markers beside it."""
        name = self.name("Trap")
        marks = []
        for i, (wx, wz) in enumerate(waypoints):
            marks.append(self.scene.add(group, node("%sWaypoint%d" % (name, i + 1), (wx, base + 0.1, wz))))
            # A dark stripe on the ground shows where the blade runs.
        for i in range(len(waypoints) - 1):
            (ax, az), (bx, bz) = waypoints[i], waypoints[i + 1]
            length = math.hypot(bx - ax, bz - az)
            yaw = math.degrees(math.atan2(bx - ax, bz - az))
            self.scene.add(group, node("%sLane%d" % (name, i + 1), ((ax + bx) / 2, base + 0.04, (az + bz) / 2),
                                       (0, yaw, 0), (0.5, 0.02, length + 1.6), [renderer("LevelTrapLane")]))
        sx, sz = waypoints[0]
        if WORLD_OBJECTS:
            path = self.scene.add(group, {"name": name, "template": "SpikeTrap", "tag": "Trap",
                                          "position": rnd([sx, base, sz]),
                                          "overrides": {":TrapEntity": {"moveWaypoints": marks}}})
        else:
            plate = node("Plate", (0, 0.05, 0), None, (2, 0.1, 2), [renderer("LevelTrap")])
            path = self.scene.add(group, node(name, (sx, base, sz), tag="Trap", children=[plate]))
        return path, marks

    def marker(self, group, kind, pos, comps, rot=None):
        return self.scene.add(group, node(self.name(kind), pos, rot, comps=comps))

    def spawn_area(self, group, kind, x, z, sx, sz, y=0.0):
        return self.marker(group, kind, (x, y + 0.05, z),
                           [{"type": "SpawnArea", "fields": {"areaSizeX": sx, "areaSizeZ": sz}}])

    def start_point(self, group, x, z, face=(0, 0), y=0.0):
        yaw = math.degrees(math.atan2(face[0] - x, face[1] - z))
        return self.marker(group, "Start", (x, y + 0.05, z), [{"type": "SimpleStartPoint"}], rot=(0, yaw, 0))


# ------------------------------------------------------------------------------------ shared parts
def camera_and_lights(scene, cam_pos, cam_rot, background="#8EC5E8"):
    """The follow camera (it starts over the map's centre until the player's character takes it), the
    on-screen controls of touch devices, the match screen, the chat line and the lights."""
    scene.objects.append({"name": "Main Camera", "template": "GameCamera", "position": rnd(list(cam_pos)),
                          "rotation": rnd(list(cam_rot)),
                          "overrides": {":Camera": {"backgroundColor": background, "farClipPlane": 800}}})
    scene.objects.append({"name": "MobileControls", "template": "MobileControls"})
    scene.objects.append({"name": "GameplayHud", "template": "GameplayHud"})
    # Return opens the chat line; what is sent shows as a bubble over the sender's character.
    scene.objects.append({"name": "ChatInput", "template": "ChatInput"})
    scene.objects.append(node("Sun", (0, 30, 0), (52, -35, 0), comps=[
        {"type": "Light", "fields": {"color": "#FFF4E0", "intensity": 0.95}}]))
    # A weak cool light from the other side keeps the shaded faces of walls apart from the ground.
    scene.objects.append(node("Fill Light", (0, 30, 0), (30, 145, 0), comps=[
        {"type": "Light", "fields": {"color": "#BFD8FF", "intensity": 0.35}}]))


def navigation(scene, cell=0.3):
    scene.objects.append(node("Navigation", (0, 0, 0), comps=[
        {"type": "NavMeshSettings", "fields": {"agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.45,
                                               "agentSlope": 40, "cellSize": cell, "cellHeight": 0.2,
                                               "areaCosts": AREA_COSTS}}]))


# What each map starts with: (template, how many). Every taken one is replaced by the gameplay manager.
PICKUPS_SMALL = [("PickupShotgun", 1), ("PickupSniper", 1), ("PickupLauncher", 1), ("PickupBlaster", 1),
                 ("PickupCarbine", 1), ("AmmoPrimary", 2), ("AmmoPistol", 1)]
POWER_UPS_SMALL = [("PowerUpHealth", 2), ("PowerUpArmor", 1), ("PowerUpExp", 1), ("PowerUpGold", 1)]


def spawn_tables(pickups, power_ups, times=1):
    if not WORLD_OBJECTS:
        return {}
    return {"pickups": [{"pickupTemplate": t, "amount": n * times} for t, n in pickups],
            "powerUps": [{"powerUpTemplate": t, "amount": n * times} for t, n in power_ups]}


# The stat offers a level-up draws from (content/assets/attributes/): without them a level's points
# could not be spent.
ATTRIBUTE_OFFERS = ["AttributeVitality", "AttributePlating", "AttributePower", "AttributeSwiftness",
                    "AttributeRegeneration", "AttributeVampirism"]


# A kill's score by the victim's level: 10 for a level-1 victim and 10 more a level. The built-in curve
# climbs to half a million over a thousand levels, about 500 a level, so one kill of a level-3 fighter
# outscored a dozen others and the ranking read as if kills did not count.
KILL_SCORE = {"minValue": 10, "maxValue": 10000, "growth": 1}


def gameplay(scene, fields, type_="GameplayManager"):
    fields = dict({"availableAttributes": ATTRIBUTE_OFFERS, "killScore": KILL_SCORE}, **fields)
    if not WORLD_OBJECTS:
        fields = {k: v for k, v in fields.items() if k not in ("pickupSpawnAreas", "powerUpSpawnAreas")}
    scene.objects.append(node("Gameplay", (0, 0, 0), comps=[{"type": type_, "fields": fields}]))


def physics_settings():
    return {"PhysicsSettings": {"fixedTimestep": 0.02,
                                "ignoredLayerPairs": [{"layerA": 4, "layerB": 4}, {"layerA": 8, "layerB": 8}]}}


def finish(scene):
    return {"settings": physics_settings(), "objects": scene.objects}


# ------------------------------------------------------------------------------------ Arena01
def arena01():
    """A walled square for the free-for-all: a raised centre with four ramps and glass corners, four
    quadrants of cover and tall walls, bushes in the corners and two blade traps across the side lanes."""
    s = Scene()
    b = Builder(s)
    half = 22
    camera_and_lights(s, (0, 34, -30), (50, 0, 0))
    b.floor("Level", -half, -half, half, half, "LevelFloor")
    for x0, z0, x1, z1 in ((-half, half, half, half), (-half, -half, half, -half),
                           (-half, -half, -half, half), (half, -half, half, half)):
        b.wall("Level", x0, z0, x1, z1, 3.0)
    # The centre: a platform reached from all four sides.
    top = 1.6
    b.platform("Centre", 0, 0, 10, 10, top)
    for dx, dz in ((0, 1), (0, -1), (1, 0), (-1, 0)):
        b.ramp("Centre", (dx * 10.5, dz * 10.5), (dx * 5, dz * 5), 3.2, top)
    for cx, cz in ((-4.2, -4.2), (4.2, -4.2), (-4.2, 4.2), (4.2, 4.2)):
        b.glass("Centre", cx, cz, yaw=45 if cx * cz > 0 else -45, base=top)
    # Quadrants: an L of tall wall, crates and low cover, mirrored.
    for sx in (-1, 1):
        for sz in (-1, 1):
            g = "Quadrant%s%s" % ("E" if sx > 0 else "W", "N" if sz > 0 else "S")
            b.wall(g, sx * 9, sz * 14, sx * 15, sz * 14, 2.6, "LevelWallLight", thickness=0.8)
            b.wall(g, sx * 15, sz * 9, sx * 15, sz * 14, 2.6, "LevelWallLight", thickness=0.8)
            b.crate(g, sx * 11, sz * 11)
            b.crate(g, sx * 12.4, sz * 11, size=1.0)
            b.cover(g, sx * 6, sz * 17, 4, yaw=0)
            b.cover(g, sx * 17, sz * 5, 4, yaw=90)
            b.pillar(g, sx * 20, sz * 20)
            b.bush(g, sx * 18.3, sz * 12.5, 4, 5)
            b.glass(g, sx * 12, sz * 7.5)
    # Two blades sweep the east and west lanes.
    b.trap("Traps", [(-19, -6), (-19, 0), (-19, 6)])
    b.trap("Traps", [(19, 6), (19, 0), (19, -6)])
    for x in (-19, 19):
        b.floor("Traps", x - 1.2, -7.5, x + 1.2, 7.5, "LevelFloorDark", top=0.015, thickness=0.05,
                area=AREA_TRAP_LANE, kind="TrapLane")

    spawns = [b.spawn_area("Spawns", "CharacterSpawn", sx * 16.5, sz * 17, 4, 3.5)
              for sx, sz in ((-1, -1), (1, -1), (-1, 1), (1, 1))]
    spawns.append(b.spawn_area("Spawns", "CharacterSpawn", 0, -17, 6, 3))
    spawns.append(b.spawn_area("Spawns", "CharacterSpawn", 0, 17, 6, 3))
    pickups = [b.spawn_area("Spawns", "PickupSpawn", x, z, 4, 4)
               for x, z in ((-13, 0), (13, 0), (0, -14), (0, 14))]
    power_ups = [b.spawn_area("Spawns", "PowerUpSpawn", 0, 0, 5, 5, y=top),
                 b.spawn_area("Spawns", "PowerUpSpawn", -12, -18, 3, 3),
                 b.spawn_area("Spawns", "PowerUpSpawn", 12, 18, 3, 3)]
    for sx in (-1, 1):
        for sz in (-1, 1):
            for x, z in ((3, 19), (12, 19.5), (13, 3)):
                b.start_point("Starts", sx * x, sz * z)
    gameplay(s, dict({"characterSpawnAreas": spawns, "pickupSpawnAreas": pickups, "powerUpSpawnAreas": power_ups},
                     **spawn_tables(PICKUPS_SMALL, POWER_UPS_SMALL)))
    navigation(s)
    return s, {}


# ------------------------------------------------------------------------------------ Team01
def team01():
    """Two bases facing each other across a middle field: each base has a raised back deck with two
    ramps and a wall with a gate and glass windows; the middle has a bridge, mirrored cover and bushes
    along both side lanes, where blade traps run."""
    s = Scene()
    b = Builder(s)
    hx, hz = 18, 36
    camera_and_lights(s, (0, 48, -44), (52, 0, 0))
    b.floor("Level", -hx, -24, hx, 24, "LevelGrass")
    b.floor("BaseA", -hx, -hz, hx, -24, "LevelTeamAFloor")
    b.floor("BaseB", -hx, 24, hx, hz, "LevelTeamBFloor")
    for x0, z0, x1, z1 in ((-hx, hz, hx, hz), (-hx, -hz, hx, -hz), (-hx, -hz, -hx, hz), (hx, -hz, hx, hz)):
        b.wall("Level", x0, z0, x1, z1, 3.5)
    for side, team in ((-1, "A"), (1, "B")):
        g = "Base" + team
        colour = "LevelTeam" + team
        # The base wall with a gate in the middle and a window pane each side of it.
        b.wall(g, -hx, side * 24, -7, side * 24, 2.6, colour)
        b.wall(g, 7, side * 24, hx, side * 24, 2.6, colour)
        b.glass(g, -5.5, side * 24)
        b.glass(g, 5.5, side * 24)
        b.pillar(g, -3.6, side * 24, height=3.2, radius=0.6, material=colour)
        b.pillar(g, 3.6, side * 24, height=3.2, radius=0.6, material=colour)
        # The back deck.
        deck = 1.4
        b.platform(g, 0, side * 32.5, 24, 5, deck)
        b.ramp(g, (-9, side * 26), (-9, side * 30), 3, deck)
        b.ramp(g, (9, side * 26), (9, side * 30), 3, deck)
        b.crate(g, -4, side * 32, base=deck, size=1.0)
        b.crate(g, 4, side * 32, base=deck, size=1.0)
        b.cover(g, -12, side * 27.5, 3, yaw=90)
        b.cover(g, 12, side * 27.5, 3, yaw=90)
    # The bridge over the middle, with ramps down to both side lanes.
    top = 1.8
    b.platform("Middle", 0, 0, 10, 4, top)
    b.ramp("Middle", (-11, 0), (-5, 0), 4, top)
    b.ramp("Middle", (11, 0), (5, 0), 4, top)
    for side in (-1, 1):
        b.cover("Middle", -6, side * 8, 4)
        b.cover("Middle", 6, side * 8, 4)
        b.crate("Middle", 0, side * 12, size=1.6)
        b.crate("Middle", -10, side * 16, yaw=20)
        b.crate("Middle", 10, side * 16, yaw=-20)
        b.wall("Middle", -4, side * 17, 4, side * 17, 2.6, "LevelWallLight", thickness=0.8)
        b.bush("Middle", -15.5, side * 6, 3, 6)
        b.bush("Middle", 15.5, side * 6, 3, 6)
        b.glass("Middle", 0, side * 4.2)
    b.trap("Traps", [(-13, -14), (-13, 0), (-13, 14)])
    b.trap("Traps", [(13, 14), (13, 0), (13, -14)])
    for x in (-13, 13):
        b.floor("Traps", x - 1.2, -15.5, x + 1.2, 15.5, "LevelGrassDark", top=0.015, thickness=0.05,
                area=AREA_TRAP_LANE, kind="TrapLane")

    team_a = [b.spawn_area("Spawns", "TeamASpawn", x, -27, 5, 3) for x in (-3.5, 3.5)]
    team_b = [b.spawn_area("Spawns", "TeamBSpawn", x, 27, 5, 3) for x in (-3.5, 3.5)]
    pickups = [b.spawn_area("Spawns", "PickupSpawn", x, z, 4, 4)
               for x, z in ((-8, -12), (8, 12), (8, -12), (-8, 12), (0, -20), (0, 20))]
    power_ups = [b.spawn_area("Spawns", "PowerUpSpawn", 0, 0, 6, 2, y=top),
                 b.spawn_area("Spawns", "PowerUpSpawn", -15, 0, 2, 4),
                 b.spawn_area("Spawns", "PowerUpSpawn", 15, 0, 2, 4)]
    for side in (-1, 1):
        for x in (-6, -3, 0, 3, 6):
            b.start_point("Starts", x, side * 27, face=(x, 0))
    gameplay(s, dict({"characterSpawnAreas": team_a + team_b, "characterSpawnAreasForTeamA": team_a,
                      "characterSpawnAreasForTeamB": team_b, "pickupSpawnAreas": pickups,
                      "powerUpSpawnAreas": power_ups}, **spawn_tables(PICKUPS_SMALL, POWER_UPS_SMALL)))
    navigation(s)
    return s, {}


# ------------------------------------------------------------------------------------ BRMap01
VILLAGES = [(-55, -50), (55, -45), (-50, 55), (50, 50)]
HILLS = [(-70, 5, 26, 20, 3.0), (70, 5, 20, 26, 3.5), (5, -75, 28, 16, 2.5), (0, 72, 24, 18, 3.0)]


def house(b, group, cx, cz, w, d, door_side, height=2.8, material="LevelWallLight"):
    """Four walls with a door gap on one side; open to the sky so the camera sees inside."""
    x0, x1, z0, z1 = cx - w / 2, cx + w / 2, cz - d / 2, cz + d / 2
    gap = 1.6
    sides = {"S": (x0, z0, x1, z0), "N": (x0, z1, x1, z1), "W": (x0, z0, x0, z1), "E": (x1, z0, x1, z1)}
    for key, (ax, az, bx, bz) in sides.items():
        if key != door_side:
            b.wall(group, ax, az, bx, bz, height, material, thickness=0.5)
            continue
        if ax == bx:
            b.wall(group, ax, az, ax, (az + bz) / 2 - gap, height, material, thickness=0.5)
            b.wall(group, ax, (az + bz) / 2 + gap, ax, bz, height, material, thickness=0.5)
        else:
            b.wall(group, ax, az, (ax + bx) / 2 - gap, az, height, material, thickness=0.5)
            b.wall(group, (ax + bx) / 2 + gap, az, bx, az, height, material, thickness=0.5)
    b.crate(group, cx - w / 2 + 1.3, cz + d / 2 - 1.3, size=1.0)


def brmap01():
    """An island of 200 by 200 units ringed by beach and sea: five villages of open houses, four
    hills with ramps, woods of trees and bushes, rocks for cover, a glass greenhouse and two traps in
    the village streets. Characters wait on the central square, ride the aircraft over the island
    and drop anywhere above the land; the zone closes on one of three patterns of five stages."""
    s = Scene()
    b = Builder(s)
    land, beach = 100, 112
    camera_and_lights(s, (0, 150, -120), (55, 0, 0))
    s.objects.append(node("Sea", (0, -0.6, 0), None, (80, 1, 80), [{"type": "MeshRenderer", "fields": {
        "primitive": "Plane", "materials": mat("LevelWater")}}]))
    b.floor("Island", -land, -land, land, land, "LevelGrass")
    for x0, z0, x1, z1 in ((-beach, land, beach, beach), (-beach, -beach, beach, -land),
                           (-beach, -land, -land, land), (land, -land, beach, land)):
        b.floor("Island", x0, z0, x1, z1, "LevelSand", area=AREA_SAND, kind="Beach")
    # The sea is out of bounds: an invisible fence at the water line.
    for x0, z0, x1, z1 in ((-beach, beach, beach, beach), (-beach, -beach, beach, -beach),
                           (-beach, -beach, -beach, beach), (beach, -beach, beach, beach)):
        length = max(abs(x1 - x0), abs(z1 - z0))
        size = (length, 12, 1) if z0 == z1 else (1, 12, length)
        s.add("Island", node(b.name("Fence"), ((x0 + x1) / 2, 6, (z0 + z1) / 2), None, size, [box_collider()]))
    for i, (hx, hz, sx, sz, top) in enumerate(HILLS):
        g = "Hill%d" % (i + 1)
        b.platform(g, hx, hz, sx, sz, top, "LevelGrassDark")
        b.ramp(g, (hx - sx / 2 - top * 3, hz), (hx - sx / 2, hz), 5, top, "LevelGrassDark")
        b.ramp(g, (hx + sx / 2 + top * 3, hz), (hx + sx / 2, hz), 5, top, "LevelGrassDark")
        b.ramp(g, (hx, hz - sz / 2 - top * 3), (hx, hz - sz / 2), 5, top, "LevelGrassDark")
        b.rock(g, hx - sx / 2 + 1.5, hz + sz / 2 - 1.5, (2.4, 1.6 + top * 2, 1.8), 25 + 10 * i)
        b.crate(g, hx + sx / 2 - 1.5, hz - sz / 2 + 1.5, base=top)
    for i, (vx, vz) in enumerate(VILLAGES):
        g = "Village%d" % (i + 1)
        b.floor(g, vx - 14, vz - 14, vx + 14, vz + 14, "LevelFloor", top=0.02, thickness=0.1, kind="Square")
        doors = ["N", "E", "S", "W"]
        for j, (ox, oz) in enumerate(((-8, -8), (8, -8), (-8, 8), (8, 8))):
            house(b, g, vx + ox, vz + oz, 8, 7, doors[(i + j) % 4])
        b.crate(g, vx + 7, vz + 3.6, size=1.0)
        b.cover(g, vx - 7, vz - 3.6, 3)
    # The central plaza is where everybody waits for the flight: open ground around a monument.
    b.floor("Plaza", -14, -14, 14, 14, "LevelFloor", top=0.02, thickness=0.1, kind="Square")
    b.pillar("Plaza", 0, 0, height=4.0, radius=1.0, material="LevelWall")
    for k in range(4):
        a = math.pi / 2 * k + math.pi / 4
        b.cover("Plaza", 11 * math.cos(a), 11 * math.sin(a), 3, height=0.6, yaw=-math.degrees(a) + 90)
    # Dirt roads from the plaza to each village's square.
    for vx, vz in VILLAGES:
        d = math.hypot(vx, vz)
        ux, uz = vx / d, vz / d
        b.road("Roads", (ux * 14, uz * 14), (vx - ux * 14, vz - uz * 14), 4)
    # A greenhouse of glass panes with a door in its south side.
    for x in (36, 38, 40):
        b.glass("Greenhouse", x, -2)
    for x in (36, 40):
        b.glass("Greenhouse", x, -10)
    for z in (-9, -7, -5, -3):
        b.glass("Greenhouse", 35, z, yaw=90)
        b.glass("Greenhouse", 41, z, yaw=90)
    b.trap("Traps", [(-55, -60), (-55, -50), (-55, -40)])
    b.trap("Traps", [(40, 50), (50, 50), (60, 50)])
    b.floor("Traps", -56.2, -61.5, -53.8, -38.5, "LevelFloorDark", top=0.035, thickness=0.1,
            area=AREA_TRAP_LANE, kind="TrapLane")
    b.floor("Traps", 38.5, 48.8, 61.5, 51.2, "LevelFloorDark", top=0.035, thickness=0.1,
            area=AREA_TRAP_LANE, kind="TrapLane")
    # Woods: trees and bushes in eight groves, rocks scattered between.
    groves = [(-30, -80), (80, -75), (-85, -25), (30, 82), (-80, 80), (80, 25), (-25, 30), (25, -30)]
    character_places = [(-75, -75), (0, -52), (75, -75), (-35, -20), (35, 20), (-60, 75), (0, 45), (75, 75)]
    power_up_places = [(gx, gz + 12) for gx, gz in groves]
    reserved = [(x, z, 12, 12) for x, z in character_places] + [(x, z, 10, 6) for x, z in power_up_places]
    for gi, (gx, gz) in enumerate(groves):
        g = "Woods%d" % (gi + 1)
        for k in range(6):
            a = 2 * math.pi * k / 6 + gi
            b.tree(g, gx + 7 * math.cos(a), gz + 7 * math.sin(a), height=4 + (k % 3))
        b.bush(g, gx, gz, 5, 4)
        b.bush(g, gx + 10, gz - 3, 3, 5)
    for k in range(14):
        a = 2 * math.pi * k / 14 + 0.3
        r = 38 + (k % 3) * 14
        x, z = r * math.cos(a), r * math.sin(a)
        if any(abs(x - px) < pw / 2 + 3 and abs(z - pz) < pd / 2 + 3 for px, pz, pw, pd in reserved):
            continue  # keep the places where things appear clear
        b.rock("Rocks", x, z, (2.6 + k % 2, 1.8, 1.6 + (k % 3) * 0.5), 17 * k)

    # Where characters may be: the land, in eight areas, for the random spawn mode and the fallback.
    spawns = [b.spawn_area("Spawns", "CharacterSpawn", x, z, 12, 12) for x, z in character_places]
    # Pickups lie in the village streets, which cross between the four houses.
    pickups = [b.spawn_area("Spawns", "PickupSpawn", vx, vz, 5, 24) for vx, vz in VILLAGES]
    pickups += [b.spawn_area("Spawns", "PickupSpawn", vx, vz, 24, 5) for vx, vz in VILLAGES]
    pickups += [b.spawn_area("Spawns", "PickupSpawn", hx, hz, sx - 8, sz - 8, y=top)
                for hx, hz, sx, sz, top in HILLS]
    power_ups = [b.spawn_area("Spawns", "PowerUpSpawn", x, z, 10, 6) for x, z in power_up_places]
    # Thirty places on the central square to wait for the flight.
    for i in range(30):
        ring, k = divmod(i, 10)
        a = 2 * math.pi * (k + 0.5 * ring) / 10
        r = 3 + ring * 2.5
        b.start_point("Starts", r * math.sin(a), r * math.cos(a))

    # The battle-royale markers: the drop box, three patterns of zone stages and flight routes.
    altitude = 40
    s.add("Zone", node("SpawnableArea", (0, altitude, 0), comps=[
        {"type": "SimpleCubeData", "fields": {"size": [176, 20, 176], "gizmosColor": "#00E676"}}]))
    patterns = [
        # (stages of (x, z, radius), route from, route to)
        ([(0, 0, 120), (-20, 10, 75), (-30, 25, 45), (-38, 30, 22), (-42, 34, 8)], (-150, -30), (150, 30)),
        ([(0, 0, 120), (25, -15, 75), (45, -30, 45), (52, -42, 22), (55, -47, 8)], (-20, -150), (20, 150)),
        ([(0, 0, 120), (10, 20, 72), (0, 40, 44), (-5, 52, 24), (-2, 56, 10), ], (150, -120), (-150, 120)),
    ]
    stage_timing = [(45, 30, 0.01), (35, 25, 0.02), (30, 20, 0.04), (25, 15, 0.07), (20, 10, 0.12)]
    pattern_fields = []
    for pi, (stages, start, end) in enumerate(patterns):
        circles = []
        for si, (cx, cz, radius) in enumerate(stages):
            path = s.add("Zone", node("Pattern%dStage%d" % (pi + 1, si + 1), (cx, 0, cz), comps=[
                {"type": "SimpleSphereData", "fields": {"radius": radius, "gizmosColor": "#29B6F6"}}]))
            delay, duration, dps = stage_timing[si]
            circles.append({"circleData": path, "shrinkDelay": delay, "shrinkDuration": duration, "hpRateDps": dps})
        route = s.add("Zone", node("Pattern%dRoute" % (pi + 1), (0, altitude, 0), comps=[
            {"type": "SimpleLineData", "fields": {"fromPoint": [start[0], 0, start[1]], "toPoint": [end[0], 0, end[1]],
                                                  "gizmosColor": "#FFEB3B"}}]))
        length = math.hypot(end[0] - start[0], end[1] - start[1])
        pattern_fields.append({"circles": circles, "spawnerMovement": route,
                               "spawnerMoveDuration": round(length / 8.0)})
    # The visible zone: a unit-diameter ring wall the controller scales and moves.
    s.add("Zone", node("ZoneCircle", (0, 0, 0), children=[
        node("Wall", (0, 0.05, 0), None, (1, 0.05, 1), [{"type": "MeshRenderer", "fields": {
            "primitive": "Cylinder", "materials": mat("LevelZone")}}])]))
    # The minimap's overhead camera covers the whole island, beach included.
    # It draws the island once into the minimap's picture, then switches itself off.
    s.objects.append(node("MinimapCamera", (0, 120, 0), (90, 0, 0), comps=[
        {"type": "Camera", "fields": {"orthographic": True, "orthographicSize": beach, "backgroundColor": "#3C86C6",
                                      "nearClipPlane": 1, "farClipPlane": 200, "depth": -10}},
        {"type": "BRMiniMapCamera"}]))
    s.objects.append({"name": "BattleRoyaleHud", "template": "BattleRoyaleHud"})
    fields = dict({"characterSpawnAreas": spawns, "pickupSpawnAreas": pickups, "powerUpSpawnAreas": power_ups},
                  **spawn_tables(PICKUPS_SMALL, POWER_UPS_SMALL, times=4))
    zone = {"patterns": pattern_fields, "spawnableArea": "Zone/SpawnableArea:SimpleCubeData",
            "circleObject": "Zone/ZoneCircle", "spawnType": "BattleRoyale", "waitForPlayersDuration": 10,
            "waitForFirstCircleDuration": 20, "airplaneTemplate": "Airplane"}
    if ZONE_CONTROLLER:
        fields.update(zone)
    gameplay(s, fields, ZONE_CONTROLLER or "GameplayManager")
    navigation(s, cell=0.5)
    return s, {}


# ------------------------------------------------------------------------------------ props
def airplane():
    """The drop aircraft the battle-royale controller shows along its route (a local object)."""
    def part(name, pos, scale, material, primitive="Box", rot=None):
        return node(name, pos, rot, scale, [renderer(material, primitive)])
    return {"name": "Airplane", "children": [
        part("Body", (0, 0, 0), (1.8, 1.8, 10), "LevelAirplane", "Capsule", (90, 0, 0)),
        part("Wings", (0, -0.1, 0.5), (13, 0.25, 2.4), "LevelAirplane"),
        part("WingTips", (0, -0.1, 0.5), (13.2, 0.27, 0.6), "LevelAirplaneAccent"),
        part("Tail", (0, 0.3, -4.4), (4.4, 0.2, 1.3), "LevelAirplane"),
        part("Fin", (0, 1.2, -4.4), (0.25, 1.8, 1.5), "LevelAirplaneAccent"),
        part("Cockpit", (0, 0.55, 3.6), (1.2, 0.6, 1.6), "LevelMetal", "Sphere"),
    ]}


# ------------------------------------------------------------------------------------ output
def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    for kind in sorted(set(GROUND_TEXTURES.values())):
        full = os.path.join(ROOT, "content/textures/level_%s.png" % kind)
        with open(full, "wb") as f:
            f.write(tile_picture(kind))
    for name, look in MATERIALS.items():
        write("content/assets/materials/level/%s.json" % name, {"type": "MaterialData", "fields": look})
    write("content/templates/level/Airplane.json", airplane())
    for name, make in (("Arena01", arena01), ("Team01", team01), ("BRMap01", brmap01)):
        scene, _extra = make()
        write("content/scenes/%s.json" % name, finish(scene))


if __name__ == "__main__":
    main()
