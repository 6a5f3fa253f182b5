#!/usr/bin/env python3
"""Writes the brush tips of the Doodle and Effects brushes as RGBA PNG images.

Deterministic: the same files come out on every run (a fixed linear congruential generator).

Every tip is white, its shape in the alpha channel (straight alpha): the brushes multiply the
tip by their paint colour. The tips of one brush share one size, as multi-texture brushes need.

  BrushTipPencil1-3   64 x 64, small grainy discs (a pencil's graphite)
  BrushTipChalk1-3    64 x 64, rough discs with holes (chalk, and the fading ink)
  BrushTipStar        64 x 64, a five-pointed star with a soft rim
  BrushTipSoft1-3     64 x 64, soft blobs with a little noise (the effects brushes)

    scripts/generate_brush_tips.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import Generator, byte, write_png_pixels

SIZE = 64


def noise_field(seed, cells):
    """Value noise over a cells x cells lattice, smoothly interpolated, in 0..1."""
    rng = Generator(seed)
    lattice = [[rng.next() for _ in range(cells + 1)] for _ in range(cells + 1)]

    def at(x, y):
        fx, fy = x / SIZE * cells, y / SIZE * cells
        ix, iy = min(int(fx), cells - 1), min(int(fy), cells - 1)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = lattice[iy][ix] * (1 - tx) + lattice[iy][ix + 1] * tx
        bottom = lattice[iy + 1][ix] * (1 - tx) + lattice[iy + 1][ix + 1] * tx
        return top * (1 - ty) + bottom * ty

    return at


def radial(x, y):
    """Distance of the pixel centre from the tip's centre, 1 at the edge of the inscribed disc."""
    cx = cy = (SIZE - 1) / 2
    return math.hypot(x - cx, y - cy) / (SIZE / 2)


def smooth_edge(r, inner, outer):
    if r <= inner:
        return 1.0
    if r >= outer:
        return 0.0
    t = (r - inner) / (outer - inner)
    return 1 - t * t * (3 - 2 * t)


def grainy_disc(seed, grain, holes):
    coarse = noise_field(seed, 6)
    rng = Generator(seed * 7 + 1)
    fine = [[rng.next() for _ in range(SIZE)] for _ in range(SIZE)]

    def alpha(x, y):
        r = radial(x, y) + (coarse(x, y) - 0.5) * 0.25
        body = smooth_edge(r, 0.55, 0.9)
        texture = 1 - grain * fine[y][x] - holes * max(0.0, coarse(x, y) - 0.55) * 2
        return max(0.0, body * texture)

    return alpha


def star(x, y):
    cx = cy = (SIZE - 1) / 2
    dx, dy = x - cx, y - cy
    angle = math.atan2(dy, dx) + math.pi / 2
    r = math.hypot(dx, dy) / (SIZE / 2)
    # The star's radius at this angle swings between the inner and the outer points.
    sector = (angle % (2 * math.pi / 5)) / (2 * math.pi / 5)
    reach = 0.42 + 0.5 * abs(1 - 2 * sector) ** 1.6
    return smooth_edge(r, reach - 0.06, reach + 0.02)


def soft_blob(seed):
    coarse = noise_field(seed, 4)

    def alpha(x, y):
        r = radial(x, y) + (coarse(x, y) - 0.5) * 0.2
        return smooth_edge(r, 0.0, 0.95) ** 1.5 * (0.85 + 0.15 * coarse(x, y))

    return alpha


def write(directory, name, alpha):
    write_png_pixels(os.path.join(directory, name + ".png"), SIZE, SIZE, 4,
                     lambda x, y: (255, 255, 255, byte(alpha(x, y))))


def main():
    directory = output_folder(__doc__, "resources")
    for i in range(3):
        write(directory, "BrushTipPencil%d" % (i + 1), grainy_disc(11 + i, 0.45, 0.2))
        write(directory, "BrushTipChalk%d" % (i + 1), grainy_disc(31 + i, 0.3, 0.9))
        write(directory, "BrushTipSoft%d" % (i + 1), soft_blob(51 + i))
    write(directory, "BrushTipStar", star)


if __name__ == "__main__":
    main()
