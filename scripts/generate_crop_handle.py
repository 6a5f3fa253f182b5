#!/usr/bin/env python3
"""Writes the crop overlay's corner handle, "CropOverlayHandle.png": the top-left corner of the crop
rectangle as a white L of two bars (the crop drawer turns it for the other corners and tints it),
with a soft dark shadow so that it reads on light photos. Straight-alpha RGBA PNG, deterministic.

    scripts/generate_crop_handle.py resources
"""
import os
from generator_args import output_folder
from generator_images import png_bytes

SIZE = 40       # pixels, square
THICK = 6       # bar thickness in pixels
SAMPLES = 4     # per axis, per pixel
SHADOW = 2.0    # shadow reach beyond the bars, pixels


def coverage(x, y):
    """Fraction of the bars over the pixel at (x, y): the top bar and the left bar of the L."""
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px = x + (sx + 0.5) / SAMPLES
            py = y + (sy + 0.5) / SAMPLES
            if (py < THICK and px < SIZE) or (px < THICK and py < SIZE):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def shadow(x, y):
    """Opacity of the shadow: falls off linearly over SHADOW pixels outside the bars (inner side)."""
    cx, cy = x + 0.5, y + 0.5
    d_top = max(0.0, cy - THICK) if cx < SIZE else 1e9
    d_left = max(0.0, cx - THICK) if cy < SIZE else 1e9
    d = min(d_top, d_left)
    return max(0.0, 1.0 - d / SHADOW) * 0.35


def main():
    out = output_folder(__doc__, "resources")
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a_bar = coverage(x, y)
            a_shadow = shadow(x, y) * (1 - a_bar)
            alpha = a_bar + a_shadow
            # White bars over a black shadow, straight colour.
            grey = 0 if alpha == 0 else round(255 * a_bar / alpha)
            row += [grey, grey, grey, round(255 * alpha)]
        rows.append(row)
    with open(os.path.join(out, "CropOverlayHandle.png"), "wb") as f:
        f.write(png_bytes(SIZE, SIZE, 4, rows))


if __name__ == "__main__":
    main()
