#!/usr/bin/env python3
"""Writes the Painting feature's stroke images and canvas normal maps as PNG images.

Deterministic: the same files come out on every run (a fixed linear congruential generator).

Stroke images are direction fields stored around mid-grey: red is the x and green the y
component of the local stroke direction, (c + 1) / 2 for c in -1..1, blue the stroke's body
(unused by the painting pass), alpha 255. Where there is no stroke the field is mid-grey, so the
canvas colour shows there. Each stroke image has a small "<base>Preset.png" companion of the same
field at a quarter of the side, for preset thumbnails.

Canvas normal maps store a unit normal n as (n + 1) / 2 in red, green and blue; a flat canvas
is (0.5, 0.5, 1).

Every image has power-of-two sides and is periodic over them, so it tiles seamlessly.

    scripts/generate_painting_textures.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import Generator, byte, write_png_pixels


def stroke_field(side, count, length, width, angle_spread, seed):
    """Strokes as short straight dabs of a given mean angle, laid periodically. Returns per pixel
    (dx, dy, body) with body 0 where there is no stroke."""
    rng = Generator(seed)
    field = [[(0.0, 0.0, 0.0)] * side for _ in range(side)]
    for _ in range(count):
        cx, cy = rng.next() * side, rng.next() * side
        angle = math.pi / 4 + (rng.next() - 0.5) * angle_spread
        dx, dy = math.cos(angle), math.sin(angle)
        half = length * (0.6 + 0.8 * rng.next()) / 2
        w = width * (0.6 + 0.8 * rng.next())
        reach = int(half + w) + 1
        for oy in range(-reach, reach + 1):
            for ox in range(-reach, reach + 1):
                along = ox * dx + oy * dy
                across = -ox * dy + oy * dx
                if abs(along) > half or abs(across) > w:
                    continue
                # Strong in the middle of the dab, fading to its ends and sides.
                body = (1 - (along / half) ** 2) * (1 - (across / w) ** 2)
                x, y = int(cx + ox) % side, int(cy + oy) % side
                if body > field[y][x][2]:
                    field[y][x] = (dx * body, dy * body, body)
    return field


def write_stroke(folder, name, side, **kwargs):
    field = stroke_field(side, **kwargs)

    def pixel_at(f, s):
        def pixel(x, y):
            dx, dy, body = f[y][x]
            return (byte((dx + 1) / 2), byte((dy + 1) / 2), byte(body), 255)
        return pixel

    write_png_pixels(os.path.join(folder, name + ".png"), side, side, 4, pixel_at(field, side))
    # The companion: every fourth texel of the same field (periodic, so it still tiles).
    small = side // 4
    reduced = [[field[y * 4][x * 4] for x in range(small)] for y in range(small)]
    write_png_pixels(os.path.join(folder, name + "Preset.png"), small, small, 4, pixel_at(reduced, small))


def write_normal_map(folder, name, side, height):
    """height(x, y) over one period; the normal follows its periodic central differences."""
    h = [[height(x, y) for x in range(side)] for y in range(side)]

    def pixel(x, y):
        gx = (h[y][(x + 1) % side] - h[y][(x - 1) % side]) / 2
        gy = (h[(y + 1) % side][x] - h[(y - 1) % side][x]) / 2
        n = (-gx, -gy, 1.0)
        length = math.sqrt(sum(c * c for c in n))
        return tuple(byte((c / length + 1) / 2) for c in n) + (255,)

    write_png_pixels(os.path.join(folder, name + ".png"), side, side, 4, pixel)


def main():
    folder = output_folder(__doc__, "resources")
    write_stroke(folder, "PaintingStrokesFine", 256, count=1400, length=14, width=2.5, angle_spread=0.6, seed=11)
    write_stroke(folder, "PaintingStrokesBroad", 256, count=420, length=34, width=6, angle_spread=0.9, seed=23)
    write_stroke(folder, "PaintingStrokesCross", 256, count=900, length=20, width=3, angle_spread=3.0, seed=37)

    tau = 2 * math.pi
    side = 128
    # Linen: a plain weave, threads across and along.
    write_normal_map(folder, "PaintingCanvasLinen", side,
                     lambda x, y: 1.5 * (math.sin(tau * x * 16 / side) * math.sin(tau * y * 16 / side)))
    # Coarse canvas: a heavier weave with a diagonal twill.
    write_normal_map(folder, "PaintingCanvasCoarse", side,
                     lambda x, y: 2.5 * math.sin(tau * x * 8 / side) * math.sin(tau * y * 8 / side)
                     + 1.0 * math.sin(tau * (x + y) * 4 / side))
    # Paper: a soft periodic grain from a few waves.
    rng = Generator(5)
    waves = [(int(rng.next() * 12) + 1, int(rng.next() * 12) + 1, rng.next() * tau) for _ in range(8)]
    write_normal_map(folder, "PaintingCanvasPaper", side,
                     lambda x, y: sum(0.4 * math.sin(tau * (a * x + b * y) / side + p) for a, b, p in waves))


if __name__ == "__main__":
    main()
