#!/usr/bin/env python3
"""Writes the engine's ten built-in tone curves as 256 x 1 8-bit grey PNG images.

Deterministic: the same files come out on every run. Each curve is the full-strength form of its
adjustment; the processors weight it against the identity by the parameter's magnitude, so every
curve keeps black at 0 and white at 255 and rises monotonically.

    scripts/generate_tone_curves.py resources/MVEngine.bundle
"""
import math
import os
from generator_args import output_folder
from generator_images import png_bytes


def shadows_bump(x):
    # Peaks at 1 on level 0.2 and is down to a tenth of that by level 2/3.
    return x * (1 - x) ** 4 / (0.2 * 0.8 ** 4)


def highlights_bump(x):
    # The mirror image: peaks at 1 on level 0.8.
    return shadows_bump(1 - x)


def logistic_s(x, steepness=8.0):
    # A logistic S through (0, 0), (0.5, 0.5) and (1, 1): slope 2.07 in the middle, 0.15 at the ends.
    def sigmoid(t):
        return 1 / (1 + math.exp(-t))

    low, high = sigmoid(-steepness / 2), sigmoid(steepness / 2)
    return (sigmoid(steepness * (x - 0.5)) - low) / (high - low)


def contrast_s(x):
    # Full contrast: quarter tones move by about 28 levels, as far as a strong S curve in an
    # editor takes them, while the ends keep a slope of a third, so shadows and highlights keep
    # their detail instead of crushing to black or burning to white.
    return 0.25 * x + 0.75 * logistic_s(x)


CURVES = {
    "IdentityCurve": lambda x: x,
    "FillLightCurve": lambda x: x + 0.6 * x * (1 - x) ** 2,
    "PositiveShadowsCurve": lambda x: x + 0.2 * shadows_bump(x),
    "NegativeShadowsCurve": lambda x: x - 0.2 * shadows_bump(x),
    "PositiveHighlightsCurve": lambda x: x + 0.2 * highlights_bump(x),
    "NegativeHighlightsCurve": lambda x: x - 0.2 * highlights_bump(x),
    "PositiveBrightnessCurve": lambda x: x ** 0.6,
    "NegativeBrightnessCurve": lambda x: x ** (1 / 0.6),
    "PositiveContrastCurve": contrast_s,
    # The mirror move: mid-tones flatten to a third of their slope, the ends steepen by half.
    "NegativeContrastCurve": lambda x: x - 0.8 * (contrast_s(x) - x),
}


def levels(curve):
    out = []
    for i in range(256):
        if curve is CURVES["IdentityCurve"]:
            out.append(i)
            continue
        v = int(curve(i / 255.0) * 255.0 + 0.5)
        out.append(min(255, max(0, v)))
    return out


def main():
    folder = output_folder(__doc__, "resources/MVEngine.bundle")
    os.makedirs(folder, exist_ok=True)
    for name, curve in CURVES.items():
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            values = levels(curve)
            f.write(png_bytes(len(values), 1, 1, [values]))


if __name__ == "__main__":
    main()
