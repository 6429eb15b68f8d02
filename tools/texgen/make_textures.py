#!/usr/bin/env python3
"""Draws the game's icons and previews into content/textures/ as RGBA PNG files.

Each picture is a few flat shapes (rectangles, circles, polygons) on a rounded card, drawn with 4x4
supersampling. Item pictures take their colours from the shared materials of content/assets/materials/,
so an icon matches the model it stands for. Everything is computed from fixed data, so running it again
gives the same bytes. Standard library only.

Usage: tools/texgen/make_textures.py [content-dir]
"""
import json
import math
import os
import struct
import sys
import zlib

SAMPLES = 4  # per axis, per pixel


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)) + (1.0,)


def shade(c, k):
    """Lighter (k > 1) or darker (k < 1) version of a colour."""
    return tuple(min(1.0, v * k) for v in c[:3]) + (c[3],)


# ---------------------------------------------------------------------------------------- shapes
# Coordinates are 0..1 across the picture, y up. Each shape answers whether a point is inside.

def rect(x0, y0, x1, y1, angle=0.0, r=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = abs(x1 - x0) / 2, abs(y1 - y0) / 2
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        lx, ly = abs(dx * ca + dy * sa), abs(-dx * sa + dy * ca)
        if r <= 0:
            return lx <= hx and ly <= hy
        qx, qy = max(lx - hx + r, 0.0), max(ly - hy + r, 0.0)
        return lx <= hx and ly <= hy and qx * qx + qy * qy <= r * r
    return inside


def circle(cx, cy, r, sy=1.0):
    return lambda x, y: (x - cx) ** 2 + ((y - cy) / sy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def poly(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def star(cx, cy, r0, r1, n=5):
    pts = []
    for i in range(n * 2):
        a = math.pi / 2 + i * math.pi / n
        r = r1 if i % 2 == 0 else r0
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


# ------------------------------------------------------------------------------------- pictures

class Picture:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, inside, colour, bounds=(0, 0, 1, 1)):
        """Blends the colour over every pixel by the share of its samples inside the shape."""
        x0 = max(0, int(bounds[0] * self.w) - 1)
        x1 = min(self.w, int(bounds[2] * self.w) + 2)
        y0 = max(0, int(bounds[1] * self.h) - 1)
        y1 = min(self.h, int(bounds[3] * self.h) + 2)
        step = 1.0 / SAMPLES
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SAMPLES):
                    y = (py + (sy + 0.5) * step) / self.h
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) * step) / self.w, y):
                            hits += 1
                if not hits:
                    continue
                a = colour[3] * hits / (SAMPLES * SAMPLES)
                p = self.px[py * self.w + px]
                out = a + p[3] * (1 - a)
                for k in range(3):
                    p[k] = (colour[k] * a + p[k] * p[3] * (1 - a)) / out if out > 0 else 0.0
                p[3] = out

    def png(self):
        rows = []
        for y in range(self.h - 1, -1, -1):  # PNG rows run top to bottom
            row = bytearray([0])
            for x in range(self.w):
                row.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in self.px[y * self.w + x])
            rows.append(bytes(row))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


CARD = hex_colour("#1F2633")
CARD_EDGE = hex_colour("#3A4A63")


def card(pic, tint=None):
    pic.fill(rect(0.02, 0.02, 0.98, 0.98, r=0.14), CARD_EDGE)
    pic.fill(rect(0.05, 0.05, 0.95, 0.95, r=0.12), tint or CARD)


# ------------------------------------------------------------------------------------ the set

def load_materials(content):
    out = {}
    folder = os.path.join(content, "assets", "materials")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name)) as f:
                out[name[:-5]] = hex_colour(json.load(f)["fields"]["color"])
    return out


def figure(m, body, pants, extra=()):
    """A standing character seen from the front."""
    skin = m["Skin"]
    return [
        (rect(0.36, 0.12, 0.47, 0.42), m[pants]), (rect(0.53, 0.12, 0.64, 0.42), m[pants]),
        (rect(0.30, 0.40, 0.70, 0.70, r=0.04), m[body]),
        (rect(0.20, 0.42, 0.29, 0.68, r=0.03), m[body]), (rect(0.71, 0.42, 0.80, 0.68, r=0.03), m[body]),
        (circle(0.245, 0.40, 0.055), skin), (circle(0.755, 0.40, 0.055), skin),
        (circle(0.5, 0.80, 0.13), skin),
        (rect(0.43, 0.80, 0.47, 0.85), m["Eye"]), (rect(0.53, 0.80, 0.57, 0.85), m["Eye"]),
    ] + list(extra)


def head(m, extra):
    return [(circle(0.5, 0.42, 0.26), m["Skin"]),
            (rect(0.40, 0.44, 0.46, 0.52), m["Eye"]), (rect(0.54, 0.44, 0.60, 0.52), m["Eye"])] + extra


def pictures(m):
    g = m.__getitem__
    items = {
        # characters
        "Brute": figure(m, "BruteBody", "BrutePants", [(rect(0.26, 0.52, 0.74, 0.60, 30), g("BruteAccent"))]),
        "Knight": figure(m, "KnightBody", "KnightPants", [
            (rect(0.22, 0.64, 0.40, 0.72, r=0.02), g("KnightAccent")),
            (rect(0.60, 0.64, 0.78, 0.72, r=0.02), g("KnightAccent")),
            (rect(0.40, 0.46, 0.60, 0.64), g("KnightAccent"))]),
        "Ninja": figure(m, "NinjaBody", "NinjaPants", [
            (circle(0.5, 0.82, 0.135), g("NinjaBody")), (rect(0.38, 0.79, 0.62, 0.86), g("Skin")),
            (rect(0.42, 0.80, 0.46, 0.84), g("Eye")), (rect(0.54, 0.80, 0.58, 0.84), g("Eye")),
            (rect(0.30, 0.42, 0.70, 0.47), g("NinjaAccent"))]),
        "Ranger": figure(m, "RangerBody", "RangerPants", [
            (rect(0.36, 0.68, 0.64, 0.72), g("RangerAccent")),
            (rect(0.66, 0.50, 0.72, 0.80, -20), g("RangerAccent"))]),
        # heads
        "HeadBare": head(m, [(circle(0.5, 0.58, 0.24, 0.55), g("Hair"))]),
        "HeadCap": head(m, [(rect(0.24, 0.58, 0.76, 0.72, r=0.08), g("CapBlue")),
                            (rect(0.50, 0.56, 0.88, 0.61), g("CapBlue"))]),
        "HeadCrown": head(m, [(rect(0.30, 0.62, 0.70, 0.72), g("Gold")),
                              (poly([(0.30, 0.72), (0.36, 0.86), (0.42, 0.72)]), g("Gold")),
                              (poly([(0.44, 0.72), (0.50, 0.90), (0.56, 0.72)]), g("Gold")),
                              (poly([(0.58, 0.72), (0.64, 0.86), (0.70, 0.72)]), g("Gold")),
                              (circle(0.5, 0.67, 0.03), g("Ruby"))]),
        "HeadHelmet": [(circle(0.5, 0.44, 0.30), g("Steel")), (rect(0.30, 0.42, 0.70, 0.49), g("Eye")),
                       (rect(0.47, 0.62, 0.53, 0.80), g("Ruby"))],
        "HeadMask": head(m, [(rect(0.28, 0.28, 0.72, 0.62, r=0.06), g("MaskWhite")),
                             (rect(0.36, 0.46, 0.46, 0.52), g("Eye")), (rect(0.54, 0.46, 0.64, 0.52), g("Eye")),
                             (rect(0.48, 0.32, 0.52, 0.42), g("Ruby"))]),
        # weapons, pointing right
        "Rifle": [(rect(0.10, 0.42, 0.30, 0.56, r=0.02), g("Wood")), (rect(0.28, 0.46, 0.70, 0.58), g("GunMetal")),
                  (rect(0.68, 0.50, 0.92, 0.54), g("GunMetal")), (rect(0.44, 0.34, 0.52, 0.47, -10), g("GunMetal")),
                  (rect(0.52, 0.44, 0.68, 0.50), g("Wood"))],
        "Shotgun": [(rect(0.08, 0.40, 0.30, 0.56, r=0.02), g("ShotgunRed")), (rect(0.28, 0.46, 0.52, 0.58), g("GunMetal")),
                    (rect(0.50, 0.53, 0.90, 0.58), g("GunMetal")), (rect(0.50, 0.47, 0.90, 0.52), g("GunMetal")),
                    (rect(0.56, 0.40, 0.72, 0.47, r=0.02), g("ShotgunRed"))],
        "Sniper": [(rect(0.04, 0.42, 0.24, 0.54, r=0.02), g("SniperGreen")), (rect(0.22, 0.46, 0.60, 0.54), g("SniperGreen")),
                   (rect(0.58, 0.49, 0.96, 0.52), g("GunMetal")), (rect(0.30, 0.58, 0.54, 0.64, r=0.02), g("GunMetal")),
                   (circle(0.55, 0.61, 0.025), g("BlasterCyan")), (rect(0.40, 0.54, 0.44, 0.58), g("GunMetal"))],
        "Carbine": [(rect(0.18, 0.44, 0.34, 0.54, r=0.02), g("CarbineTan")), (rect(0.32, 0.46, 0.66, 0.58), g("CarbineTan")),
                    (rect(0.64, 0.50, 0.82, 0.54), g("GunMetal")), (rect(0.46, 0.32, 0.54, 0.47, 15), g("GunMetal")),
                    (rect(0.44, 0.58, 0.56, 0.62), g("GunMetal"))],
        # the pistol is lightened so it stands out from the dark card
        "Pistol": [(rect(0.30, 0.50, 0.72, 0.62, r=0.02), shade(g("PistolBlack"), 2.2)),
                   (rect(0.32, 0.26, 0.44, 0.52, -15, r=0.02), shade(g("PistolBlack"), 2.2)),
                   (rect(0.70, 0.53, 0.76, 0.59), g("GunMetal"))],
        "Blaster": [(rect(0.28, 0.26, 0.40, 0.50, -15, r=0.02), g("BlasterWhite")),
                    (circle(0.52, 0.54, 0.20, 0.6), g("BlasterWhite")),
                    (rect(0.64, 0.46, 0.68, 0.62), g("BlasterCyan")), (circle(0.76, 0.54, 0.06), g("BlasterCyan")),
                    (rect(0.42, 0.64, 0.56, 0.68), g("BlasterCyan"))],
        "Sword": [(rect(0.10, 0.47, 0.24, 0.53), g("Leather")), (circle(0.08, 0.50, 0.04), g("Gold")),
                  (rect(0.24, 0.36, 0.28, 0.64), g("Gold")), (rect(0.28, 0.46, 0.84, 0.54), g("Blade")),
                  (poly([(0.84, 0.46), (0.94, 0.50), (0.84, 0.54)]), g("Blade"))],
        "Launcher": [(rect(0.12, 0.44, 0.76, 0.62, r=0.03), g("LauncherOlive")),
                     (circle(0.80, 0.53, 0.10, 0.8), g("ShotgunRed")),
                     (rect(0.36, 0.28, 0.44, 0.46), g("GunMetal")), (rect(0.30, 0.62, 0.36, 0.70), g("GunMetal")),
                     (rect(0.08, 0.42, 0.14, 0.64), g("GunMetal"))],
        # equipment
        "Cape": [(poly([(0.34, 0.82), (0.66, 0.82), (0.80, 0.14), (0.20, 0.14)]), g("CapeRed")),
                 (circle(0.5, 0.82, 0.06), g("Gold"))],
        "Wings": [(poly([(0.50, 0.50), (0.12, 0.84), (0.06, 0.56), (0.20, 0.30)]), g("WingsWhite")),
                  (poly([(0.50, 0.50), (0.88, 0.84), (0.94, 0.56), (0.80, 0.30)]), g("WingsWhite")),
                  (circle(0.5, 0.50, 0.06), g("Gold"))],
        "Backpack": [(rect(0.26, 0.18, 0.74, 0.78, r=0.08), g("BackpackBrown")),
                     (rect(0.34, 0.22, 0.66, 0.44, r=0.04), g("Leather")),
                     (rect(0.24, 0.74, 0.76, 0.86, r=0.06), g("RangerAccent"))],
        "Jetpack": [(rect(0.24, 0.30, 0.46, 0.80, r=0.1), g("JetpackSilver")), (rect(0.54, 0.30, 0.76, 0.80, r=0.1), g("JetpackSilver")),
                    (circle(0.35, 0.20, 0.08, 1.5), g("Flame")), (circle(0.65, 0.20, 0.08, 1.5), g("Flame")),
                    (rect(0.22, 0.66, 0.78, 0.72), g("GunMetal"))],
        "Belt": [(rect(0.08, 0.42, 0.92, 0.58, r=0.03), g("BeltBlack")), (rect(0.42, 0.38, 0.58, 0.62, r=0.02), g("Gold")),
                 (rect(0.46, 0.44, 0.54, 0.56), g("BeltBlack")), (rect(0.68, 0.30, 0.82, 0.44, r=0.02), g("Leather"))],
        "Bandolier": [(rect(0.06, 0.42, 0.94, 0.58, -35, r=0.03), g("Leather"))] +
                     [(rect(x - 0.03, y - 0.07, x + 0.03, y + 0.07, -35), g("Ammo"))
                      for x, y in ((0.32, 0.66), (0.44, 0.56), (0.56, 0.44), (0.68, 0.34))],
        # packages and currencies
        "StarterPack": [(rect(0.22, 0.20, 0.78, 0.66, r=0.04), g("BackpackBrown")), (rect(0.22, 0.56, 0.78, 0.66), g("CapeRed")),
                        (rect(0.46, 0.20, 0.54, 0.66), g("CapeRed")), (circle(0.5, 0.76, 0.12), g("Gold"))],
        "MegaPack": [(rect(0.16, 0.18, 0.84, 0.70, r=0.04), g("Ruby")), (rect(0.16, 0.58, 0.84, 0.70), g("Gold")),
                     (rect(0.45, 0.18, 0.55, 0.70), g("Gold")), (star(0.5, 0.80, 0.07, 0.16), g("Gold"))],
    }
    gold, gem = g("Gold"), hex_colour("#3FB8F0")
    icons = {
        "icon_gold": [(circle(0.5, 0.5, 0.34), shade(gold, 0.8)), (circle(0.5, 0.5, 0.27), gold),
                      (rect(0.46, 0.34, 0.54, 0.66), shade(gold, 0.8))],
        "icon_gem": [(poly([(0.5, 0.14), (0.84, 0.56), (0.70, 0.78), (0.30, 0.78), (0.16, 0.56)]), gem),
                     (poly([(0.5, 0.14), (0.62, 0.56), (0.38, 0.56)]), shade(gem, 1.3))],
        # attribute offers
        "icon_vitality": [(circle(0.38, 0.58, 0.16), hex_colour("#E53950")), (circle(0.62, 0.58, 0.16), hex_colour("#E53950")),
                          (poly([(0.23, 0.53), (0.77, 0.53), (0.5, 0.2)]), hex_colour("#E53950"))],
        "icon_plating": [(poly([(0.5, 0.86), (0.8, 0.74), (0.74, 0.34), (0.5, 0.14), (0.26, 0.34), (0.2, 0.74)]), g("Steel")),
                         (poly([(0.5, 0.76), (0.7, 0.68), (0.66, 0.38), (0.5, 0.24)]), shade(g("Steel"), 1.25))],
        "icon_power": [(poly([(0.56, 0.88), (0.26, 0.46), (0.48, 0.46), (0.40, 0.12), (0.74, 0.56), (0.52, 0.56)]), gold)],
        "icon_swiftness": [(poly([(0.2, 0.7), (0.56, 0.7), (0.56, 0.84), (0.84, 0.5), (0.56, 0.16), (0.56, 0.3), (0.2, 0.3)]),
                            hex_colour("#4CC38A"))],
        "icon_regeneration": [(rect(0.40, 0.18, 0.60, 0.82, r=0.04), hex_colour("#4CC38A")),
                              (rect(0.18, 0.40, 0.82, 0.60, r=0.04), hex_colour("#4CC38A"))],
        "icon_vampirism": [(circle(0.5, 0.60, 0.26, 0.8), hex_colour("#7A1F3D")),
                           (poly([(0.36, 0.50), (0.44, 0.50), (0.40, 0.26)]), g("MaskWhite")),
                           (poly([(0.56, 0.50), (0.64, 0.50), (0.60, 0.26)]), g("MaskWhite"))],
        # on-screen controls and screen buttons
        "ui_joystick_base": [(ring(0.5, 0.5, 0.40, 0.47), (1, 1, 1, 0.8)), (circle(0.5, 0.5, 0.40), (1, 1, 1, 0.18))],
        "ui_joystick_knob": [(circle(0.5, 0.5, 0.44), (1, 1, 1, 0.85)), (circle(0.5, 0.5, 0.34), (0.85, 0.88, 0.95, 0.9))],
        "icon_attack": [(ring(0.5, 0.5, 0.26, 0.32), (1, 1, 1, 1)), (rect(0.47, 0.12, 0.53, 0.88), (1, 1, 1, 1)),
                        (rect(0.12, 0.47, 0.88, 0.53), (1, 1, 1, 1)), (circle(0.5, 0.5, 0.06), hex_colour("#E53950"))],
        "icon_reload": [(ring(0.5, 0.5, 0.24, 0.34), (1, 1, 1, 1)), (poly([(0.62, 0.72), (0.92, 0.72), (0.77, 0.50)]), (1, 1, 1, 1)),
                        (rect(0.66, 0.40, 0.84, 0.52), CARD)],
        "icon_dash": [(poly([(0.18, 0.26), (0.5, 0.5), (0.18, 0.74)]), (1, 1, 1, 1)),
                      (poly([(0.48, 0.26), (0.8, 0.5), (0.48, 0.74)]), (1, 1, 1, 1))],
        "icon_pickup": [(poly([(0.5, 0.18), (0.78, 0.5), (0.6, 0.5), (0.6, 0.82), (0.4, 0.82), (0.4, 0.5), (0.22, 0.5)]),
                         (1, 1, 1, 1))],
        "icon_chat": [(rect(0.16, 0.34, 0.84, 0.80, r=0.1), (1, 1, 1, 1)), (poly([(0.28, 0.36), (0.44, 0.36), (0.26, 0.18)]), (1, 1, 1, 1))],
        "icon_settings": [(circle(0.5, 0.5, 0.28), (1, 1, 1, 1))] +
                         [(rect(0.45, 0.12, 0.55, 0.88, a), (1, 1, 1, 1)) for a in (0, 45, 90, 135)] +
                         [(circle(0.5, 0.5, 0.12), CARD)],
        "icon_ad": [(rect(0.14, 0.24, 0.86, 0.76, r=0.08), (1, 1, 1, 1)), (poly([(0.42, 0.36), (0.66, 0.5), (0.42, 0.64)]), CARD)],
        "icon_trophy": [(rect(0.30, 0.50, 0.70, 0.84, r=0.06), gold), (rect(0.44, 0.26, 0.56, 0.52), gold),
                        (rect(0.30, 0.16, 0.70, 0.26, r=0.02), gold), (star(0.5, 0.67, 0.05, 0.11), shade(gold, 0.75))],
        "icon_skull": [(circle(0.5, 0.56, 0.28), (1, 1, 1, 1)), (rect(0.38, 0.22, 0.62, 0.36), (1, 1, 1, 1)),
                       (circle(0.40, 0.56, 0.07), CARD), (circle(0.60, 0.56, 0.07), CARD)],
    }
    return items, icons


def map_preview(ground, walls, water=None):
    shapes = [(rect(0, 0, 1, 1), hex_colour(ground))]
    if water:
        shapes.append((circle(0.5, 0.5, 0.32), hex_colour(water)))
    shapes += [(s, hex_colour(walls)) for s in (rect(0.04, 0.04, 0.96, 0.09), rect(0.04, 0.91, 0.96, 0.96),
                                                rect(0.04, 0.04, 0.08, 0.96), rect(0.92, 0.04, 0.96, 0.96))]
    return shapes


def draw(path, size, shapes, with_card=True):
    pic = Picture(*size)
    if with_card:
        card(pic)
    for inside, colour in shapes:
        pic.fill(inside, colour)
    with open(path, "wb") as f:
        f.write(pic.png())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content")
    out = os.path.join(content, "textures")
    os.makedirs(out, exist_ok=True)
    items, icons = pictures(load_materials(content))
    made = 0
    for name, shapes in sorted(items.items()):
        key = name.lower()
        draw(os.path.join(out, "icon_" + key + ".png"), (64, 64), shapes)
        draw(os.path.join(out, "preview_" + key + ".png"), (160, 160), shapes)
        made += 2
    for name, shapes in sorted(icons.items()):
        draw(os.path.join(out, name + ".png"), (64, 64), shapes, with_card=not name.startswith("ui_"))
        made += 1
    previews = {
        "preview_arena": map_preview("#4C8C4A", "#B08D6A"),
        "preview_team": [(rect(0, 0, 0.5, 1), hex_colour("#3D6FB5")), (rect(0.5, 0, 1, 1), hex_colour("#B53D3D")),
                         (rect(0.47, 0.1, 0.53, 0.9), hex_colour("#DDDDDD"))],
        "preview_br": map_preview("#7DA35A", "#6B5A45", water="#3A7FC1"),
    }
    for name, shapes in sorted(previews.items()):
        draw(os.path.join(out, name + ".png"), (192, 108), shapes, with_card=False)
        made += 1
    print("texgen: wrote %d pictures to %s" % (made, out))


if __name__ == "__main__":
    main()
