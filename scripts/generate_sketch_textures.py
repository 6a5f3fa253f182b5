#!/usr/bin/env python3
"""Writes the Sketch feature's stroke and paper images as PNG images.

Deterministic: the same files come out on every run (a fixed linear congruential generator).

Stroke images are grey (red = green = blue, alpha 255): 1 is blank paper, darker values are the
pencil strokes. The sketch pass inks a pixel where the stroke value lies below the photo's
darkness, so the darkest strokes appear first. Their sides are powers of two and the pattern is
periodic over them, so they tile.

Paper images are opaque colour pictures of a sheet: a light tone with a fibrous grain. They are
stretched over the photo, not tiled, and are not square so that turning them matters.

    scripts/generate_sketch_textures.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import Generator, byte, write_png_pixels


def noise_table(side, seed):
    rng = Generator(seed)
    return [[rng.next() for _ in range(side)] for _ in range(side)]


def smooth_noise(table, side, x, y, cell):
    """Periodic value noise: the table's values on a grid of `cell` pixels, blended bilinearly."""
    n = side // cell
    gx, gy = x / cell, y / cell
    x0, y0 = int(gx) % n, int(gy) % n
    x1, y1 = (x0 + 1) % n, (y0 + 1) % n
    fx, fy = gx - int(gx), gy - int(gy)
    a = table[y0][x0] * (1 - fx) + table[y0][x1] * fx
    b = table[y1][x0] * (1 - fx) + table[y1][x1] * fx
    return a * (1 - fy) + b * fy


def write_strokes(folder, name, side, period, width, grain, wobble, seed):
    """Diagonal hatching: lines along (1, -1), one every `period` pixels (a divisor of the side, so
    the pattern is periodic), each of its own depth, with a grain and a slow wobble of the line."""
    table = noise_table(side, seed)
    depths = Generator(seed + 1)
    line_depth = [0.25 + 0.75 * depths.next() for _ in range(side // period)]

    def pixel(x, y):
        w = wobble * (smooth_noise(table, side, x, y, 32) - 0.5)
        u = (x + y + w) % side
        index = int(u // period) % len(line_depth)
        across = (u % period) - period / 2
        body = max(0.0, 1 - (across / width) ** 2)
        g = grain * (table[y % side][x % side] - 0.5)
        value = 1 - body * line_depth[index] + g * body
        v = byte(max(0.0, min(1.0, value)))
        return (v, v, v, 255)

    write_png_pixels(os.path.join(folder, name + ".png"), side, side, 4, pixel)


def write_paper(folder, name, width, height, tone, fibre, seed):
    """A sheet of the given straight colour with a fibrous grain of the given strength."""
    table = noise_table(64, seed)

    def pixel(x, y):
        coarse = smooth_noise(table, 64, x % 64, (y // 3) % 64, 8)
        fine = table[(y * 7 + x) % 64][(x * 3 + y * 5) % 64]
        g = fibre * ((coarse - 0.5) + 0.5 * (fine - 0.5))
        return tuple(byte(c + g) for c in tone) + (255,)

    write_png_pixels(os.path.join(folder, name + ".png"), width, height, 4, pixel)


def main():
    folder = output_folder(__doc__, "resources")
    write_strokes(folder, "SketchStrokesPencil", 256, period=4, width=1.6, grain=0.3, wobble=6, seed=3)
    write_strokes(folder, "SketchStrokesCharcoal", 256, period=8, width=3.5, grain=0.6, wobble=10, seed=17)
    write_strokes(folder, "SketchStrokesInk", 128, period=4, width=1.2, grain=0.05, wobble=2, seed=29)
    write_paper(folder, "SketchPaperWhite", 512, 384, (0.97, 0.97, 0.95), 0.04, seed=41)
    write_paper(folder, "SketchPaperCream", 512, 384, (0.95, 0.91, 0.80), 0.06, seed=43)
    write_paper(folder, "SketchPaperGrey", 384, 512, (0.82, 0.82, 0.80), 0.08, seed=47)


if __name__ == "__main__":
    main()
