#!/usr/bin/env python3
"""Writes the frame patterns' base images and base masks as PNG images.

Deterministic: the same files come out on every run. Base images are RGBA (straight alpha), base
masks one-channel grey. Every image is square; the tileable ones have power-of-two sides and wrap
seamlessly (each is periodic over its own side). The catalogue that names them is
resources/QVPatternModels.json.

    scripts/generate_patterns.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import byte, write_png_pixels


def smooth_step(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def lattice_noise(x, y, period, seed):
    """Value noise that repeats every `period` cells."""
    def hashed(ix, iy):
        ix %= period
        iy %= period
        h = (ix * 374761393 + iy * 668265263 + seed * 982451653) & 0xFFFFFFFF
        h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
        return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0

    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    top = hashed(ix, iy) * (1 - sx) + hashed(ix + 1, iy) * sx
    bottom = hashed(ix, iy + 1) * (1 - sx) + hashed(ix + 1, iy + 1) * sx
    return top * (1 - sy) + bottom * sy


def stripes(folder):
    side = 64
    # Two diagonal stripes per tile, soft-edged, periodic over the tile.
    def stripe(x, y):
        t = ((x + y + 1) % (side // 2)) / (side / 2)
        return smooth_step(0.35, 0.45, t) * (1 - smooth_step(0.85, 0.95, t))

    write_png_pixels(os.path.join(folder, "PatternStripes.png"), side, side, 4,
        lambda x, y: (byte(0.95), byte(0.93 - 0.25 * stripe(x, y)), byte(0.88 - 0.5 * stripe(x, y)), 255))
    write_png_pixels(os.path.join(folder, "PatternStripesMask.png"), side, side, 1,
        lambda x, y: (byte(0.25 + 0.75 * stripe(x, y)),))


def dots(folder):
    side = 32
    def dot(x, y):
        d = math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2)
        return 1 - smooth_step(side * 0.22, side * 0.28, d)

    write_png_pixels(os.path.join(folder, "PatternDots.png"), side, side, 4,
        lambda x, y: (byte(0.2 + 0.6 * dot(x, y)), byte(0.3 + 0.4 * dot(x, y)), byte(0.6), 255))
    write_png_pixels(os.path.join(folder, "PatternDotsMask.png"), side, side, 1, lambda x, y: (byte(dot(x, y)),))


def paper_grain(folder):
    side = 128
    def grain(x, y):
        v = 0.0
        amplitude = 0.5
        for octave, period in enumerate((8, 16, 32)):
            v += amplitude * lattice_noise(x * period / side, y * period / side, period, 7 + octave)
            amplitude *= 0.5
        return v / 0.875

    write_png_pixels(os.path.join(folder, "PatternPaperGrain.png"), side, side, 4,
        lambda x, y: (byte(0.82 + 0.15 * grain(x, y)), byte(0.78 + 0.15 * grain(x, y)), byte(0.68 + 0.15 * grain(x, y)),
                      255))
    # The grain shows through a little more where it is dark.
    write_png_pixels(os.path.join(folder, "PatternPaperGrainMask.png"), side, side, 1, lambda x, y: (byte(1 - 0.3 * grain(x, y)),))


def checks(folder):
    side = 16
    # A checkerboard of two 8-pixel squares each way, half transparent in its light squares.
    def light(x, y):
        return ((x // 8) + (y // 8)) % 2 == 0

    write_png_pixels(os.path.join(folder, "PatternChecks.png"), side, side, 4,
        lambda x, y: (240, 240, 240, 128) if light(x, y) else (40, 40, 48, 255))
    write_png_pixels(os.path.join(folder, "PatternChecksMask.png"), side, side, 1, lambda x, y: (255,))


def marble(folder):
    side = 256
    # Not tileable: veins across the whole square, laid once (or repeated along the longer side).
    def vein(x, y):
        n = lattice_noise(x / 32.0, y / 32.0, 1000, 3)
        return 0.5 + 0.5 * math.sin((x + y) / 18.0 + 6 * n)

    def mask(x, y):
        d = max(abs(x + 0.5 - side / 2), abs(y + 0.5 - side / 2)) / (side / 2)
        return 1 - smooth_step(0.8, 1.0, d) * 0.5

    write_png_pixels(os.path.join(folder, "PatternMarble.png"), side, side, 4,
        lambda x, y: (byte(0.85 - 0.3 * vein(x, y)), byte(0.85 - 0.32 * vein(x, y)), byte(0.87 - 0.25 * vein(x, y)),
                      255))
    write_png_pixels(os.path.join(folder, "PatternMarbleMask.png"), side, side, 1, lambda x, y: (byte(mask(x, y)),))


def main():
    folder = output_folder(__doc__, "resources")
    for make in (stripes, dots, paper_grain, checks, marble):
        make(folder)


if __name__ == "__main__":
    main()
