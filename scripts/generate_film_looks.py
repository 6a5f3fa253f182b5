#!/usr/bin/env python3
"""Writes the film-look images of the black-and-white and analog features as PNG images.

Deterministic: the same files come out on every run. Made for Quarvel; no photograph is used.

  TonalGrain.png                       256 x 256 RGBA grain, one grain size per colour channel
                                       (fine in red, medium in green, coarse in blue), mid grey on
                                       average, periodic over its side so that it tiles.
  BWFramePaper.png, BWFrameFilm.png    1024 x 1024 grey frame pictures of the black-and-white
                                       feature (the border shows them), with 128 x 128 "Preset"
                                       variants.
  AnalogLightLeakWarm.png,             2048 x 2048 colour light leaks of the analog feature (warm
  AnalogLightLeakEdge.png              glows from a corner and an edge), with 128 x 128 "Preset"
                                       variants.
  AnalogFrameRough.png,                2048 x 2048 grey frame masks of the analog feature (128 is
  AnalogFrameWhite.png                 no frame, below it black, above it white), with 128 x 128
                                       "Preset" variants.

    scripts/generate_film_looks.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import byte, write_png


def hashed(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def lattice_noise(x, y, period, seed):
    """Value noise in [0, 1] that repeats every `period` cells."""
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = hashed(ix % period, iy % period, seed)
    b = hashed((ix + 1) % period, iy % period, seed)
    c = hashed(ix % period, (iy + 1) % period, seed)
    d = hashed((ix + 1) % period, (iy + 1) % period, seed)
    top = a * (1 - sx) + b * sx
    bottom = c * (1 - sx) + d * sx
    return top * (1 - sy) + bottom * sy


def tonal_grain(folder):
    side = 256
    # Cells per side of each channel's grain: one texel, two and four texels wide.
    periods = (256, 128, 64)

    def row(y):
        out = bytearray()
        for x in range(side):
            for channel, period in enumerate(periods):
                scale = period / side
                out.append(byte(0.5 + 0.45 * (lattice_noise(x * scale, y * scale, period, 11 + channel) - 0.5) * 2))
            out.append(255)
        return out

    write_png(os.path.join(folder, "TonalGrain.png"), side, side, 4, row)


def scaled(size, full, function):
    """function(u, v) over [0, 1]² sampled at `size` pixels; `full` fixes the detail's scale."""
    def row(y):
        v = (y + 0.5) / size
        return bytes(function((x + 0.5) / size, v, full / size) for x in range(size))
    return row


def bw_paper(u, v, k):
    fibre = lattice_noise(u * 96, v * 96, 96, 3) * 0.6 + lattice_noise(u * 24, v * 24, 24, 4) * 0.4
    return byte(0.86 + 0.1 * (fibre - 0.5))


def bw_film(u, v, k):
    # Dark film edge with lighter perforations along the longer sides.
    edge = min(u, 1 - u)
    holes = edge < 0.05 and (v * 24) % 1.0 < 0.55 and edge > 0.015
    grain = lattice_noise(u * 128, v * 128, 128, 5)
    return byte((0.8 if holes else 0.08) + 0.05 * (grain - 0.5))


def edge_distance(u, v):
    return min(u, v, 1 - u, 1 - v)


def analog_rough(u, v, k):
    # A black border with a torn inner edge; mid grey (no frame) inside.
    d = edge_distance(u, v)
    tear = 0.035 + 0.02 * lattice_noise(u * 40 + v * 40, (u - v) * 40, 1 << 20, 7)
    if d < tear:
        return byte(0.05 + 0.1 * lattice_noise(u * 64, v * 64, 64, 8))
    return 128


def analog_white(u, v, k):
    # A white border with softly rounded corners.
    cu, cv = min(u, 1 - u), min(v, 1 - v)
    r = 0.08
    if cu < r and cv < r:
        d = r - math.hypot(r - cu, r - cv)
    else:
        d = min(cu, cv)
    if d < 0.04:
        return 250
    if d < 0.045:
        return byte(0.5 + 0.48 * (0.045 - d) / 0.005)
    return 128


def leak_row(size, glow):
    def row(y):
        v = (y + 0.5) / size
        out = bytearray()
        for x in range(size):
            r, g, b = glow((x + 0.5) / size, v)
            out.extend((byte(r), byte(g), byte(b)))
        return out
    return row


def leak_warm(u, v):
    # An orange glow from the top left corner fading into red.
    d = math.hypot(u, v * 0.9)
    t = math.exp(-d * d * 4.5)
    return (t, 0.55 * t * t, 0.1 * t * t * t)


def leak_edge(u, v):
    # A magenta-to-yellow band along the right edge.
    t = math.exp(-((1 - u) ** 2) * 30) * (0.6 + 0.4 * math.sin(v * math.pi))
    return (t, 0.35 * t + 0.4 * t * v, 0.45 * t * (1 - v))


def main():
    folder = output_folder(__doc__, "resources")
    tonal_grain(folder)
    for name, function in (("BWFramePaper", bw_paper), ("BWFrameFilm", bw_film)):
        write_png(os.path.join(folder, name + ".png"), 1024, 1024, 1, scaled(1024, 1024, function))
        write_png(os.path.join(folder, name + "Preset.png"), 128, 128, 1, scaled(128, 1024, function))
    for name, function in (("AnalogFrameRough", analog_rough), ("AnalogFrameWhite", analog_white)):
        write_png(os.path.join(folder, name + ".png"), 2048, 2048, 1, scaled(2048, 2048, function))
        write_png(os.path.join(folder, name + "Preset.png"), 128, 128, 1, scaled(128, 2048, function))
    for name, glow in (("AnalogLightLeakWarm", leak_warm), ("AnalogLightLeakEdge", leak_edge)):
        write_png(os.path.join(folder, name + ".png"), 2048, 2048, 3, leak_row(2048, glow))
        write_png(os.path.join(folder, name + "Preset.png"), 128, 128, 3, leak_row(128, glow))


if __name__ == "__main__":
    main()
