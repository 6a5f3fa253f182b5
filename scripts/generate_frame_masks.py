#!/usr/bin/env python3
"""Writes the frame bundles' masks as one-channel grey PNG images (255 covered by the frame, 0 open).

Deterministic: the same files come out on every run. Every mask is square (SIDE pixels), drawn
at 2 x 2 samples per pixel. How a mask is laid over a photo depends on its bundle's frame type
(see the frame layer's shader holder, app/features/common/frames/QVImageFrameFsh.h), and each
mask is drawn for its type:

  type 0  an edge band: only the middle row from the left edge to the centre is read, as the
          band's profile from the photo's edge inwards. The masks are drawn as concentric square
          bands of that profile, so that the image shows the frame it gives.
  type 1  corner ornaments: each quarter of the mask goes into its own corner of the photo. The
          masks draw one ornament per quarter, mirrored so that each grows from its corner.
  type 2  a centred shape: the mask is fitted to the photo's shorter side and its edge values
          continue outside it. The masks are open (0) inside the shape and covered (255) on
          their borders.

    scripts/generate_frame_masks.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import write_png_pixels

SIDE = 256


def write_mask(folder, name, coverage):
    """coverage(u, v) gives 0 to 1 at a point of the unit square (v downwards)."""
    offsets = (0.25, 0.75)

    def value(x, y):
        total = 0.0
        for oy in offsets:
            for ox in offsets:
                total += coverage((x + ox) / SIDE, (y + oy) / SIDE)
        return max(0, min(255, int(round(total / 4 * 255))))

    write_png_pixels(os.path.join(folder, name + ".png"), SIDE, SIDE, 1, lambda x, y: (value(x, y),))


def hashed(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


# ---- type 0: edge bands, as profiles of the depth d (0 at the edge, 0.5 at the centre) ----

def band(profile):
    def coverage(u, v):
        d = min(u, 1 - u, v, 1 - v)
        return profile(d, u, v)
    return coverage


def between(d, a, b):
    return 1.0 if a <= d < b else 0.0


def regular(d, u, v):
    return between(d, 0, 0.06)


def sand(d, u, v):
    # A solid band whose inner edge crumbles into grains.
    if d < 0.045:
        return 1.0
    if d > 0.1:
        return 0.0
    chance = 1 - (d - 0.045) / 0.055
    return 1.0 if hashed(int(u * 512), int(v * 512), 7) < chance else 0.0


def inner(d, u, v):
    # A thin line set in from the edge; the photo shows on both sides of it.
    return between(d, 0.03, 0.042)


def simple(d, u, v):
    return between(d, 0, 0.035)


def fancy(d, u, v):
    return max(between(d, 0, 0.04), between(d, 0.052, 0.06), 0.6 * between(d, 0.07, 0.075))


def classic(d, u, v):
    # A solid moulding, a bevel fading inwards and a fine fillet.
    if d < 0.045:
        return 1.0
    if d < 0.07:
        return 0.85 - 0.5 * (d - 0.045) / 0.025
    return between(d, 0.076, 0.081)


def strokes(seed, reach):
    def profile(d, u, v):
        # Dry-brush streaks: the band thins out in streaks of random length.
        if d < 0.03:
            return 1.0
        if d > reach:
            return 0.0
        streak = hashed(int(d * 400), 0, seed)
        return 1.0 if streak > (d - 0.03) / (reach - 0.03) else 0.25 * streak
    return profile


def geometric_edges(d, u, v):
    if d < 0.025:
        return 1.0
    if d < 0.045:
        return 0.66
    if d < 0.065:
        return 0.33
    return 0.0


# ---- type 1: corner ornaments, drawn for the top left corner and mirrored ----

def corner(ornament):
    def coverage(u, v):
        x = 2 * u if u < 0.5 else 2 * (1 - u)
        y = 2 * v if v < 0.5 else 2 * (1 - v)
        return ornament(x, y)
    return coverage


def polar(x, y):
    return math.hypot(x, y), math.atan2(y, x)


def corners1(x, y):
    return 1.0 if (x < 0.12 and y < 0.7) or (y < 0.12 and x < 0.7) else 0.0


def corners2(x, y):
    return 1.0 if x + y < 0.6 else 0.0


def corners3(x, y):
    return 1.0 if math.hypot(x, y) < 0.5 else 0.0


def corners4(x, y):
    outer = (x < 0.08 and y < 0.85) or (y < 0.08 and x < 0.85)
    inner = (0.16 < x < 0.21 and 0.16 < y < 0.6) or (0.16 < y < 0.21 and 0.16 < x < 0.6)
    return 1.0 if outer or inner else 0.0


def corners5(x, y):
    r = math.hypot(x, y)
    return 1.0 if r < 0.2 or 0.42 < r < 0.5 else 0.0


def indian1(x, y):
    # Rings of petals around the corner.
    r, t = polar(x, y)
    petals = 0.06 * abs(math.cos(8 * t))
    return 1.0 if r < 0.3 + petals or 0.52 + petals < r < 0.58 + petals else 0.0


def indian2(x, y):
    r, t = polar(x, y)
    if r < 0.25 or 0.33 < r < 0.37:
        return 1.0
    # A row of beads on a ring.
    bead = 0.5 * math.pi / 7
    nearest = round(t / bead) * bead
    bx, by = 0.5 * math.cos(nearest), 0.5 * math.sin(nearest)
    return 1.0 if math.hypot(x - bx, y - by) < 0.045 else 0.0


def flower(x, y, cx, cy, size, petals):
    r, t = polar(x - cx, y - cy)
    return r < size * (0.45 + 0.55 * abs(math.cos(petals * t / 2)))


def flowers1(x, y):
    if flower(x, y, 0.25, 0.25, 0.24, 5):
        return 1.0
    if flower(x, y, 0.62, 0.12, 0.1, 5) or flower(x, y, 0.12, 0.62, 0.1, 5):
        return 1.0
    return 0.0


def flowers2(x, y):
    centres = [(0.15, 0.15, 0.13), (0.42, 0.1, 0.08), (0.1, 0.42, 0.08), (0.38, 0.36, 0.1), (0.7, 0.08, 0.06),
               (0.08, 0.7, 0.06)]
    return 1.0 if any(flower(x, y, cx, cy, s, 6) for cx, cy, s in centres) else 0.0


# ---- type 2: centred shapes, open inside ----

def shape(is_open):
    def coverage(u, v):
        return 0.0 if is_open(u - 0.5, 0.5 - v) else 1.0
    return coverage


def circle(x, y):
    return math.hypot(x, y) < 0.45


def polaroid(x, y):
    return -0.42 < x < 0.42 and -0.28 < y < 0.42


def diamond(x, y):
    return abs(x) + abs(y) < 0.46


def heart(x, y):
    # The classic implicit heart (x^2 + y^2 - 1)^3 - x^2 y^3 < 0, scaled to the square.
    x, y = x / 0.36, (y - 0.05) / 0.36
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 < 0


def love(x, y):
    # A rounder heart: two lobes and a point.
    lobes = math.hypot(x - 0.16, y - 0.12) < 0.21 or math.hypot(x + 0.16, y - 0.12) < 0.21
    point = y < 0.14 and abs(x) < 0.37 * (y + 0.4) / 0.54 and y > -0.4
    return lobes or point


def family1(x, y):
    return math.hypot(x, y + 0.05) < 0.26 or math.hypot(x - 0.31, y - 0.2) < 0.14 or math.hypot(x + 0.31, y - 0.2) < 0.14


def rounded_square(x, y, cx, cy, half, radius):
    dx, dy = max(abs(x - cx) - (half - radius), 0), max(abs(y - cy) - (half - radius), 0)
    return math.hypot(dx, dy) < radius


def family2(x, y):
    return any(rounded_square(x, y, cx, cy, 0.19, 0.05) for cx in (-0.21, 0.21) for cy in (-0.21, 0.21))


MASKS = {
    "RegularFrameMask": band(regular),
    "SandFrameMask": band(sand),
    "InnerFrameMask": band(inner),
    "SimpleBaseMask": band(simple),
    "FancyFrameMask": band(fancy),
    "ClassicFrameMask": band(classic),
    "Strokes1FrameMask": band(strokes(11, 0.09)),
    "Strokes2FrameMask": band(strokes(23, 0.12)),
    "GeometricEdgesFrameMask": band(geometric_edges),
    "Indian1FrameMask": corner(indian1),
    "Indian2FrameMask": corner(indian2),
    "Flowers1FrameMask": corner(flowers1),
    "Flowers2FrameMask": corner(flowers2),
    "Corners1FrameMask": corner(corners1),
    "Corners2FrameMask": corner(corners2),
    "Corners3FrameMask": corner(corners3),
    "Corners4FrameMask": corner(corners4),
    "Corners5FrameMask": corner(corners5),
    "CircleFrameMask": shape(circle),
    "PolaroidFrameMask": shape(polaroid),
    "DiamondFrameMask": shape(diamond),
    "HeartFrameMask": shape(heart),
    "LoveFrameMask": shape(love),
    "Family1FrameMask": shape(family1),
    "Family2FrameMask": shape(family2),
}


def main():
    folder = output_folder(__doc__, "resources")
    for name, coverage in MASKS.items():
        write_mask(folder, name, coverage)


if __name__ == "__main__":
    main()
