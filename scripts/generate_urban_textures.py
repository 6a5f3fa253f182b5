#!/usr/bin/env python3
"""Writes the textures the urban feature lays over its two-colour picture, as PNG images.

Deterministic: the same files come out on every run. Made for Quarvel; no photograph is used.
Power-of-two textures of at most 1024 per side tile (they are periodic over their side); the
poster wall is not a power of two and is stretched once over the photo.

  UrbanConcrete.png     512 x 512 RGB   grey concrete with pores and stains, tiling
  UrbanBricks.png       256 x 256 RGB   a brick wall in running bond, tiling
  UrbanHalftone.png     128 x 128 RGBA  black halftone dots on transparency, tiling
  UrbanPosterWall.png  1536 x 1024 RGB  torn paper layers and paint streaks, stretched

    scripts/generate_urban_textures.py resources
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_film_looks import lattice_noise  # noqa: E402
from generator_args import output_folder
from generator_images import byte, write_png


def fractal(x, y, period, seed, octaves=4):
    """Periodic fractal noise in about [0, 1]: `period` cells at the first octave."""
    total, weight, amplitude = 0.0, 0.0, 1.0
    for octave in range(octaves):
        p = period << octave
        total += amplitude * lattice_noise(x * p, y * p, p, seed + octave)
        weight += amplitude
        amplitude *= 0.5
    return total / weight


def concrete(folder):
    side = 512

    def row(y):
        out = bytearray()
        v = y / side
        for x in range(side):
            u = x / side
            base = 0.62 + 0.3 * (fractal(u, v, 8, 21) - 0.5)
            stain = fractal(u, v, 2, 31, 2)
            pore = lattice_noise(u * 128, v * 128, 128, 41)
            g = base - (0.12 if stain > 0.62 else 0.0) - (0.25 if pore > 0.93 else 0.0)
            out.extend((byte(g), byte(g * 0.98), byte(g * 0.95)))
        return out

    write_png(os.path.join(folder, "UrbanConcrete.png"), side, side, 3, row)


def bricks(folder):
    side = 256
    rows, columns = 8, 4  # bricks of 64 x 32 texels, mortar 3 texels wide

    def row(y):
        out = bytearray()
        course = y * rows // side
        in_course = y - course * side // rows
        for x in range(side):
            shifted = (x + (side // columns // 2 if course % 2 else 0)) % side
            in_brick = shifted % (side // columns)
            mortar = in_course < 3 or in_brick < 3
            n = lattice_noise(x / 8, y / 8, side // 8, 51)
            if mortar:
                g = 0.78 + 0.08 * (n - 0.5)
                out.extend((byte(g), byte(g), byte(g * 0.96)))
            else:
                tone = lattice_noise(shifted // (side // columns), course, 1 << 16, 61)
                r = 0.55 + 0.2 * tone + 0.1 * (n - 0.5)
                out.extend((byte(r), byte(r * 0.45), byte(r * 0.3)))
        return out

    write_png(os.path.join(folder, "UrbanBricks.png"), side, side, 3, row)


def halftone(folder):
    side, cells = 128, 8

    def row(y):
        out = bytearray()
        for x in range(side):
            cx = (x % (side // cells)) + 0.5 - side / cells / 2
            cy = (y % (side // cells)) + 0.5 - side / cells / 2
            # Dots grow from the top to the bottom of the tile and back, so the tile repeats.
            radius = 2 + 4 * (0.5 - 0.5 * math.cos(2 * math.pi * y / side))
            coverage = max(0.0, min(1.0, radius - math.hypot(cx, cy) + 0.5))
            out.extend((0, 0, 0, byte(coverage)))
        return out

    write_png(os.path.join(folder, "UrbanHalftone.png"), side, side, 4, row)


def poster_wall(folder):
    width, height = 1536, 1024

    def row(y):
        out = bytearray()
        v = y / height
        for x in range(width):
            u = x / width
            tear = fractal(u * 1.5, v, 4, 71, 3)
            streak = lattice_noise(u * 96, v * 3, 1 << 16, 81)
            if tear > 0.56:
                # A pale paper layer with faded print.
                g = 0.86 + 0.08 * (lattice_noise(u * 300, v * 200, 1 << 16, 91) - 0.5)
                out.extend((byte(g), byte(g * 0.97), byte(g * 0.9)))
            elif tear > 0.5:
                # The torn edge: a dark rim.
                out.extend((byte(0.2), byte(0.19), byte(0.18)))
            else:
                # Painted wall with vertical streaks.
                g = 0.35 + 0.3 * streak
                out.extend((byte(g * 0.9), byte(g), byte(g * 1.1)))
        return out

    write_png(os.path.join(folder, "UrbanPosterWall.png"), width, height, 3, row)


def main():
    folder = output_folder(__doc__, "resources")
    concrete(folder)
    bricks(folder)
    halftone(folder)
    poster_wall(folder)


if __name__ == "__main__":
    main()
