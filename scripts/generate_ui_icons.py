#!/usr/bin/env python3
"""Writes the application's bar and overlay icons as white-on-transparent RGBA PNG images, and
its coloured images: the application icons and the main screen's feature thumbnails.

Deterministic: the same files come out on every run. Every icon is a few strokes and fills in
point coordinates, rasterised with 4 x 4 samples per pixel; the views tint the bar and overlay
icons (they read only the alpha), so those are drawn in white. The coloured images are a white
drawing on an opaque tile of their own colour: they are shown as they are, on any background.

    scripts/generate_ui_icons.py resources
"""
import math
import os
from generator_args import output_folder
from generator_images import png_bytes

SAMPLES = 4


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.hypot(qx, qy)


def inside_polygon(px, py, points):
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def arc_points(cx, cy, r, a0, a1, steps=48):
    # Angles in degrees, clockwise on screen (y grows downwards).
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def line(points, width):
    half = width / 2.0

    def test(x, y):
        return any(seg_distance(x, y, *points[i], *points[i + 1]) <= half for i in range(len(points) - 1))
    return test


def closed(points, width):
    return line(points + [points[0]], width)


def rect_outline(x, y, w, h, width):
    return closed([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], width)


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2.0


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def polygon(points):
    return lambda x, y: inside_polygon(x, y, points)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def render(size, add, remove=()):
    w, h = size
    rows = []
    for j in range(h):
        row = bytearray()
        for i in range(w):
            hits = 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = i + (si + 0.5) / SAMPLES
                    y = j + (sj + 0.5) / SAMPLES
                    if any(s(x, y) for s in add) and not any(s(x, y) for s in remove):
                        hits += 1
            alpha = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes((255, 255, 255, alpha))
        rows.append(bytes(row))
    return rows


def inside_rounded_square(x, y, side, radius):
    cx = min(max(x, radius), side - radius)
    cy = min(max(y, radius), side - radius)
    return 0 <= x <= side and 0 <= y <= side and math.hypot(x - cx, y - cy) <= radius


def render_tile(size, tile, add, remove=()):
    # A white drawing on a tile that runs from the colour `top` to `bottom` down the image; the
    # tile is the whole image, its corners rounded by `radius` pixels (transparent beyond them).
    w, h = size
    top, bottom, radius = tile
    rows = []
    for j in range(h):
        row = bytearray()
        for i in range(w):
            hits, colour = 0, [0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = i + (si + 0.5) / SAMPLES
                    y = j + (sj + 0.5) / SAMPLES
                    if not inside_rounded_square(x * w / max(w, h), y * h / max(w, h), max(w, h), radius):
                        continue
                    hits += 1
                    if any(s(x, y) for s in add) and not any(s(x, y) for s in remove):
                        sample = (255, 255, 255)
                    else:
                        t = y / h
                        sample = tuple(a + (b - a) * t for a, b in zip(top, bottom))
                    colour = [c + v for c, v in zip(colour, sample)]
            if hits == 0:
                row += bytes((0, 0, 0, 0))
            else:
                row += bytes(tuple(round(c / hits) for c in colour) + (round(255 * hits / (SAMPLES * SAMPLES)),))
        rows.append(bytes(row))
    return rows


def arrow_head(tip, direction, length, width):
    # Two strokes from the tip, 40 degrees either side of the way back.
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    strokes = []
    for sign in (-1, 1):
        a = math.radians(180 + sign * 40)
        bx = dx * math.cos(a) - dy * math.sin(a)
        by = dx * math.sin(a) + dy * math.cos(a)
        strokes.append(line([tip, (tip[0] + bx * length, tip[1] + by * length)], width))
    return strokes


def undo_icon(mirror):
    # A three-quarter turn that ends in an arrow pointing back.
    def fx(x):
        return 28 - x if mirror else x
    arc = [(fx(x), y) for x, y in arc_points(15, 15, 7, -150, 150)]
    tip = arc[0]
    tangent = (arc[0][0] - arc[1][0], arc[0][1] - arc[1][1])
    return [line(arc, 2)] + arrow_head(tip, tangent, 5, 2)


def trash_icon(s):
    k = s / 28.0
    return [line([(6 * k, 8 * k), (22 * k, 8 * k)], 2 * k),
            line([(11 * k, 8 * k), (11.5 * k, 5 * k), (16.5 * k, 5 * k), (17 * k, 8 * k)], 2 * k),
            line([(8 * k, 8 * k), (9 * k, 23 * k), (19 * k, 23 * k), (20 * k, 8 * k)], 2 * k),
            line([(12 * k, 12 * k), (12 * k, 19 * k)], 1.5 * k), line([(16 * k, 12 * k), (16 * k, 19 * k)], 1.5 * k)]


def plus_icon(s, width):
    c = s / 2.0
    arm = s * 0.32
    return [line([(c - arm, c), (c + arm, c)], width), line([(c, c - arm), (c, c + arm)], width)]


def plus_icon_at(cx, cy, arm, width):
    return [line([(cx - arm, cy), (cx + arm, cy)], width), line([(cx, cy - arm), (cx, cy + arm)], width)]


def mountain(x, y, w, h, width):
    return [line([(x, y + h), (x + w * 0.38, y + h * 0.35), (x + w * 0.62, y + h * 0.7),
                  (x + w * 0.78, y + h * 0.5), (x + w, y + h)], width)]


def flash_bolt(dx=0):
    # A lightning bolt filling most of a 30-point square, moved dx points sideways.
    return [polygon([(17 + dx, 4), (9 + dx, 16.5), (14.5 + dx, 16.5), (12 + dx, 26), (21 + dx, 12.5), (15.5 + dx, 12.5)])]


def align_lines(alignment):
    # Four lines of a paragraph set flush left, centred or flush right in a 30-point square.
    widths = (18, 12, 18, 10)
    lines = []
    for n, w in enumerate(widths):
        y = 9 + 4 * n
        x0 = {"Left": 6, "Center": 15 - w / 2.0, "Right": 24 - w}[alignment]
        lines.append(line([(x0, y), (x0 + w, y)], 2))
    return lines


def align_icon(alignment, highlighted):
    # The highlighted look: the lines cut out of a filled square.
    if highlighted:
        return [box(2, 2, 28, 28)], align_lines(alignment)
    return align_lines(alignment), []


ICONS = {
    "StateBarButtonUndo": ((28, 28), lambda: (undo_icon(False), [])),
    "StateBarButtonRedo": ((28, 28), lambda: (undo_icon(True), [])),
    "StateBarButtonTrash": ((28, 28), lambda: (trash_icon(28), [])),
    "StateBarButtonFlatten": ((28, 28), lambda: ([
        closed([(14, 5), (23, 10), (14, 15), (5, 10)], 2),
        line([(5, 15), (14, 20), (23, 15)], 2), line([(5, 19.5), (14, 24.5), (23, 19.5)], 2)], [])),
    "StateBarButtonAdd": ((28, 28), lambda: (plus_icon(28, 2), [])),
    "StateBarButtonCompare": ((28, 28), lambda: ([rect_outline(6, 6, 16, 16, 2), box(6, 6, 14, 22)], [])),
    "StateBarButtonCompareHighlighted": ((28, 28), lambda: ([rect_outline(6, 6, 16, 16, 2), box(6, 6, 22, 22)], [])),
    "StateBarButtonTutorial": ((28, 28), lambda: ([ring(14, 14, 9, 2), polygon([(12, 9.5), (18.5, 14), (12, 18.5)])], [])),
    "FeatureTopBarButtonReject": ((22, 22), lambda: ([line([(5, 5), (17, 17)], 2), line([(17, 5), (5, 17)], 2)], [])),
    "FeatureTopBarButtonAccept": ((22, 22), lambda: ([line([(4, 11.5), (9, 16.5), (18, 6)], 2)], [])),
    "FeatureTopBarArrow": ((10, 6), lambda: ([line([(1, 1), (5, 5), (9, 1)], 1.5)], [])),
    "MainTopbarIconQuarvel": ((28, 28), lambda: ([ring(13.5, 13.5, 8, 2.5), line([(17, 17), (23, 23)], 2.5)], [])),
    "MainTopbarIconCamera": ((28, 28), lambda: ([
        closed([(4, 10), (9, 10), (11, 7), (17, 7), (19, 10), (24, 10), (24, 22), (4, 22)], 2), ring(14, 15.5, 4, 2)], [])),
    "MainTopbarIconShare": ((28, 28), lambda: ([
        line([(10, 11), (7, 11), (7, 24), (21, 24), (21, 11), (18, 11)], 2), line([(14, 4), (14, 17)], 2)] +
        arrow_head((14, 4), (0, -1), 4.5, 2), [])),
    "MainTopbarIconMenu": ((28, 28), lambda: ([line([(6, 8), (22, 8)], 2), line([(6, 14), (22, 14)], 2),
                                                line([(6, 20), (22, 20)], 2)], [])),
    "MainTopbarIconPhotos": ((28, 28), lambda: ([rect_outline(5, 8, 16, 13, 2), line([(8, 5), (24, 5), (24, 17)], 1.5)] +
                                                 mountain(6, 13, 14, 7, 1.5), [])),
    "QuarvelMenuBackArrow": ((12, 20), lambda: ([line([(9, 2), (2, 10), (9, 18)], 2)], [])),
    # The settings menu's navigation rows: the next arrow, and the arrow of a row while it is selected.
    "QuarvelMenuNextArrow": ((8, 14), lambda: ([line([(1.5, 1.5), (6.5, 7), (1.5, 12.5)], 1.5)], [])),
    "QuarvelMenuSelectedArrow": ((8, 14), lambda: ([polygon([(1, 1), (7.5, 7), (1, 13)])], [])),
    # The settings menu's root: the product logo and the three social buttons.
    "QuarvelMenuLogo": ((96, 96), lambda: ([ring(44, 44, 30, 7), line([(66, 66), (86, 86)], 8),
                                            closed([(44, 28), (58, 44), (44, 60), (30, 44)], 3)], [])),
    "QuarvelMenuSocialIconInstagram": ((44, 44), lambda: ([closed([(8, 6), (36, 6), (38, 8), (38, 36), (36, 38),
                                                                   (8, 38), (6, 36), (6, 8)], 2.5),
                                                           ring(22, 22, 7, 2.5), disc(31, 13, 2)], [])),
    "QuarvelMenuSocialIconFacebook": ((44, 44), lambda: ([ring(22, 22, 17, 2.5),
                                                          line([(24, 39), (24, 19), (25, 15), (29, 13), (31, 13)], 3.5),
                                                          line([(18, 23), (30, 23)], 3)], [])),
    "QuarvelMenuSocialIconTwitter": ((44, 44), lambda: ([ring(22, 22, 17, 2.5),
                                                         line([(11, 30), (17, 28), (24, 21), (28, 16), (32, 15)], 3),
                                                         ring(27, 17, 3.5, 2)], [])),
    # The main screen's one-time hint: an arrow pointing up at the product button.
    "MainOverlayIconArrow": ((24, 24), lambda: ([line([(12, 21), (12, 5)], 2.5)] + arrow_head((12, 4), (0, -1), 6, 2.5), [])),
    "PhotoDrawerIconSave": ((28, 28), lambda: ([line([(14, 4), (14, 17)], 2), line([(5, 16), (5, 23), (23, 23), (23, 16)], 2)] +
                                                arrow_head((14, 17), (0, 1), 5, 2), [])),
    "PhotoDrawerIconDelete": ((28, 28), lambda: (trash_icon(28), [])),
    "PhotoDrawerIconEmptyAlbum": ((40, 40), lambda: ([rect_outline(6, 9, 28, 22, 2), ring(14, 16, 2.5, 1.5)] +
                                                      mountain(7, 19, 26, 11, 2), [])),
    "OverlayIconAdd": ((24, 24), lambda: (plus_icon(24, 2.5), [])),
    # The camera toolbar's lens-flip and flash-mode buttons (30 points, the buttons' own size).
    "CameraIconFlip": ((30, 30), lambda: ([
        closed([(5, 11), (9, 11), (11, 8), (19, 8), (21, 11), (25, 11), (25, 23), (5, 23)], 1.5)] +
        [line(arc_points(15, 17, 4, 200, 340, 16), 1.5), line(arc_points(15, 17, 4, 20, 160, 16), 1.5)] +
        arrow_head((18.8, 15.6), (0.3, 1), 2.5, 1.5) + arrow_head((11.2, 18.4), (-0.3, -1), 2.5, 1.5), [])),
    "CameraIconFlashOff": ((30, 30), lambda: (flash_bolt() + [line([(7, 6), (23, 24)], 1.5)], [line([(8.5, 4.5), (24.5, 22.5)], 1.5)])),
    "CameraIconFlashOn": ((30, 30), lambda: (flash_bolt(), [])),
    "CameraIconFlashAuto": ((30, 30), lambda: (flash_bolt(-4) + [
        line([(19, 20), (22, 11), (25, 20)], 1.5), line([(20.2, 17), (23.8, 17)], 1.5)], [])),
    # The main screen's feature items, as 44-point icons; written as thumbnails (see below).
    "FeatureCrop": ((44, 44), lambda: ([line([(12, 5), (12, 32), (39, 32)], 2.5),
                                        line([(5, 12), (32, 12), (32, 39)], 2.5)], [])),
    "FeatureSkew": ((44, 44), lambda: ([closed([(15, 10), (38, 10), (29, 34), (6, 34)], 2.5)] +
                                       [line([(22, 22), (31, 22)], 1.5)], [])),
    "FeatureRefit": ((44, 44), lambda: ([rect_outline(13, 13, 18, 18, 2.5),
                                         line([(4, 4), (10, 10)], 2), line([(40, 4), (34, 10)], 2),
                                         line([(4, 40), (10, 34)], 2), line([(40, 40), (34, 34)], 2)] +
                                        arrow_head((4, 4), (-1, -1), 5, 2) + arrow_head((40, 4), (1, -1), 5, 2) +
                                        arrow_head((4, 40), (-1, 1), 5, 2) + arrow_head((40, 40), (1, 1), 5, 2), [])),
    "FeatureAdjust": ((44, 44), lambda: ([line([(6, 12), (38, 12)], 2), line([(6, 22), (38, 22)], 2),
                                          line([(6, 32), (38, 32)], 2),
                                          disc(14, 12, 4), disc(29, 22, 4), disc(19, 32, 4)], [])),
    "FeatureClarity": ((44, 44), lambda: ([closed([(22, 4), (38, 22), (22, 40), (6, 22)], 2.5),
                                           polygon([(22, 4), (38, 22), (22, 40)])], [])),
    "FeatureTarget": ((44, 44), lambda: ([ring(22, 22, 15, 2.5), ring(22, 22, 7, 2.5), disc(22, 22, 2.5)], [])),
    # Tool tip icons: 44 points, shown on the tip's tinted icon square.
    "ToolTipIconCompare": ((44, 44), lambda: ([rect_outline(10, 10, 24, 24, 2.5), box(10, 10, 22, 34)], [])),
    "ToolTipIconMenu": ((44, 44), lambda: ([ring(20, 20, 10, 3), line([(27.5, 27.5), (35, 35)], 3)], [])),
    "ToolTipIconHelp": ((44, 44), lambda: ([ring(22, 22, 16, 2.5), line(arc_points(22, 17.5, 5.5, 180, 450, 32) +
                                            [(22, 26)], 2.5), disc(22, 31.5, 1.8)], [])),
    "ToolTipIconDrag": ((44, 44), lambda: ([line([(9, 22), (35, 22)], 2.5)] + arrow_head((6, 22), (-1, 0), 7, 2.5) +
                                           arrow_head((38, 22), (1, 0), 7, 2.5), [])),
    # The sharing destinations of the share screen's strip, drawn white and tinted by their cells.
    "ShareIconCameraRoll": ((32, 32), lambda: ([rect_outline(4, 8, 24, 18, 2), ring(16, 17, 5, 2),
                                                box(10, 5, 16, 8)], [])),
    "ShareIconProject": ((32, 32), lambda: ([closed([(6, 5), (21, 5), (26, 10), (26, 27), (6, 27)], 2),
                                             rect_outline(10, 17, 12, 10, 2), box(10, 5, 19, 11)], [])),
    "ShareIconOtherApps": ((32, 32), lambda: ([rect_outline(4, 4, 10, 10, 2), rect_outline(18, 4, 10, 10, 2),
                                               rect_outline(4, 18, 10, 10, 2)] + plus_icon_at(23, 23, 5, 2), [])),
    "ShareIconInstagram": ((32, 32), lambda: ([ring(16, 16, 12, 2), ring(16, 16, 5, 2), disc(23, 9, 1.5)], [])),
    "ShareIconWhatsApp": ((32, 32), lambda: ([ring(16, 15, 11, 2), line([(9, 24), (6, 28), (12, 26)], 2)], [])),
    "ShareIconMessage": ((32, 32), lambda: ([closed([(4, 6), (28, 6), (28, 22), (13, 22), (7, 27), (8, 22), (4, 22)], 2)], [])),
    "ShareIconMail": ((32, 32), lambda: ([rect_outline(4, 8, 24, 17, 2), line([(5, 9), (16, 18), (27, 9)], 2)], [])),
    "ShareIconTwitter": ((32, 32), lambda: ([line([(5, 24), (12, 22), (20, 14), (25, 9), (28, 8)], 2.5),
                                             ring(22, 10, 3.5, 2)], [])),
    "ShareIconFacebook": ((32, 32), lambda: ([line([(18, 28), (18, 11), (19, 7), (23, 5), (26, 5)], 3),
                                              line([(12, 15), (24, 15)], 3)], [])),
    "ShareIconPrint": ((32, 32), lambda: ([rect_outline(4, 12, 24, 11, 2), rect_outline(9, 4, 14, 8, 2),
                                           rect_outline(9, 19, 14, 9, 2)], [])),
    # The animated session: the sharer's entry, the preview's save action and placeholder, and the
    # caption band's logo and badges of the unedited and the finished picture.
    "ShareIconAnimateSession": ((32, 32), lambda: ([rect_outline(3, 7, 20, 18, 2),
                                                    polygon([(25, 11), (30, 8), (30, 24), (25, 21)]),
                                                    polygon([(10, 11), (17, 16), (10, 21)])], [])),
    "ShareIconSave": ((32, 32), lambda: ([line([(16, 4), (16, 20)], 2.5), line([(9, 14), (16, 21), (23, 14)], 2.5),
                                          line([(5, 22), (5, 27), (27, 27), (27, 22)], 2.5)], [])),
    "AnimatedSessionPreviewPlaceholder": ((64, 64), lambda: ([ring(32, 32, 28, 3),
                                                              polygon([(25, 19), (46, 32), (25, 45)])], [])),
    "AnimatedSessionLogo": ((48, 54), lambda: ([closed([(24, 3), (44, 15), (44, 39), (24, 51), (4, 39), (4, 15)], 3),
                                                polygon([(24, 15), (34, 27), (24, 39), (14, 27)])], [])),
    "AnimatedSessionOriginal": ((50, 50), lambda: ([rect_outline(8, 11, 34, 28, 2.5), disc(18, 20, 3.5),
                                                    polygon([(10, 37), (22, 25), (30, 32), (34, 28), (40, 37)])], [])),
    "AnimatedSessionEdited": ((50, 50), lambda: ([rect_outline(8, 11, 34, 28, 2.5),
                                                  line([(14, 33), (33, 14)], 3), disc(36, 11, 3.5)], [])),
    # The type editor's keyboard toolbar: the alignment buttons at rest, and selected or pressed.
    "KeyboardIconLeftAlign": ((30, 30), lambda: align_icon("Left", False)),
    "KeyboardIconLeftAlignHighlighted": ((30, 30), lambda: align_icon("Left", True)),
    "KeyboardIconCenterAlign": ((30, 30), lambda: align_icon("Center", False)),
    "KeyboardIconCenterAlignHighlighted": ((30, 30), lambda: align_icon("Center", True)),
    "KeyboardIconRightAlign": ((30, 30), lambda: align_icon("Right", False)),
    "KeyboardIconRightAlignHighlighted": ((30, 30), lambda: align_icon("Right", True)),
    # The help boxes' placeholder, under the spinner while a help picture or clip loads.
    "HelpPlaceholder": ((64, 64), lambda: ([rect_outline(6, 12, 52, 40, 3), disc(22, 26, 5),
                                            polygon([(10, 48), (26, 31), (36, 41), (43, 34), (54, 48)])], [])),
    # The tutorials catalog's placeholder, under the spinner while a tutorial's thumbnail loads: a
    # picture frame with a play mark in it.
    "TutorialPlaceholder": ((64, 64), lambda: ([rect_outline(6, 12, 52, 40, 3),
                                                polygon([(26, 22), (42, 32), (26, 42)])], [])),
    "ShareIconAdvanced": ((30, 30), lambda: ([rect_outline(4, 8, 16, 16, 2), line([(8, 4), (26, 4), (26, 20)], 2)] +
                                             plus_icon_at(12, 16, 4, 2), [])),
    # Reshape's tools: a finger's push along a wave, a larger bulge under a brush ring, a bloat
    # with four outward arrows, a push to the left, and a turn back around a dot (restore).
    "ReshapeRefine": ((30, 30), lambda: ([line([(4, 20), (9, 15), (14, 17), (19, 12)], 2)] +
                                         arrow_head((25, 8), (1, -0.7), 5, 2) + [line([(19, 12), (25, 8)], 2)], [])),
    "ReshapeReshape": ((30, 30), lambda: ([ring(15, 13, 8, 1.5),
                                          line(arc_points(15, 30, 14, -160, -20), 2)], [])),
    "ReshapeBloat": ((30, 30), lambda: ([ring(15, 15, 5, 2)] +
                                        [line([(15 + dx * 8, 15 + dy * 8), (15 + dx * 13, 15 + dy * 13)], 2)
                                         for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))] +
                                        [t for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                                         for t in arrow_head((15 + dx * 13, 15 + dy * 13), (dx, dy), 3.5, 2)], [])),
    "ReshapePushLeft": ((30, 30), lambda: ([line([(22, 5), (22, 25)], 2), line([(19, 15), (6, 15)], 2)] +
                                           arrow_head((6, 15), (-1, 0), 5, 2), [])),
    "ReshapeRestore": ((30, 30), lambda: ([line(arc_points(15, 15, 9, -140, 170), 2), disc(15, 15, 2.5)] +
                                          arrow_head(arc_points(15, 15, 9, -140, 170)[0], (0.64, -1), 5, 2), [])),
    # Painting's categories: presets as stacked cards, a brush for the stroke style, an easel for
    # the canvas, a sun for the light, a half-filled circle for the tone.
    "PaintingPresets": ((30, 30), lambda: ([rect_outline(9, 4, 16, 16, 2), rect_outline(5, 10, 16, 16, 2)],
                                           [box(6.5, 11.5, 19.5, 24.5)])),
    "PaintingStyle": ((30, 30), lambda: ([line([(24, 4), (14, 15)], 2.5),
                                          polygon([(12, 14), (17, 18), (12, 25), (4, 27), (7, 20)])], [])),
    "PaintingCanvas": ((30, 30), lambda: ([rect_outline(6, 4, 18, 15, 2), line([(11, 19), (7, 27)], 2),
                                           line([(19, 19), (23, 27)], 2), line([(15, 19), (15, 25)], 2)], [])),
    "PaintingLight": ((30, 30), lambda: ([disc(15, 15, 5)] +
                                         [line([(15 + 8 * math.cos(a), 15 + 8 * math.sin(a)),
                                                (15 + 12 * math.cos(a), 15 + 12 * math.sin(a))], 2)
                                          for a in (math.radians(45 * k) for k in range(8))], [])),
    "PaintingTone": ((30, 30), lambda: ([ring(15, 15, 10, 2), polygon(arc_points(15, 15, 10, 90, 270))], [])),
}

# The main screen's feature items show in large-image cells: a square thumbnail, filled by the
# image, with the item's title in a band along its top. Their images are thumbnails of that square
# (93 points on the 667-point screen, at two pixels a point) with the icon at its own 44 points,
# centred under the band; on other screens the square scales the whole thumbnail.
THUMBNAIL_SIDE, THUMBNAIL_SCALE, THUMBNAIL_BAND, THUMBNAIL_ICON = 93, 2, 24, 44
FEATURE_THUMBNAILS = ("FeatureCrop", "FeatureSkew", "FeatureRefit", "FeatureAdjust", "FeatureClarity",
                      "FeatureTarget")


def thumbnail(icon):
    def shapes():
        add, remove = icon()
        ox = (THUMBNAIL_SIDE - THUMBNAIL_ICON) / 2.0
        oy = THUMBNAIL_BAND + (THUMBNAIL_SIDE - THUMBNAIL_BAND - THUMBNAIL_ICON) / 2.0

        def moved(test):
            return lambda x, y: test(x / THUMBNAIL_SCALE - ox, y / THUMBNAIL_SCALE - oy)
        return [moved(t) for t in add], [moved(t) for t in remove]
    return shapes


# The thumbnails fill their square: the icon on an opaque slate tile, so that the title band
# along the top is the top of a tile and not a box of its own.
THUMBNAIL_TILE = ((74, 74, 82), (50, 50, 56), 0)

# Coloured images: name -> (size, (top colour, bottom colour, corner radius), shapes).
TILES = {_name: ((THUMBNAIL_SIDE * THUMBNAIL_SCALE,) * 2, THUMBNAIL_TILE, thumbnail(ICONS.pop(_name)[1]))
         for _name in FEATURE_THUMBNAILS}


def scaled(icon, scale, offset):
    def shapes():
        add, remove = icon()

        def moved(test):
            return lambda x, y: test((x - offset) / scale, (y - offset) / scale)
        return [moved(t) for t in add], [moved(t) for t in remove]
    return shapes


# The application icons the store pages show: 180 pixels, the logo in white on the product's
# colour, corners rounded as a home screen rounds them.
TILES["QuarvelAppIcon"] = ((180, 180), ((118, 108, 244), (64, 56, 186), 40),
                           scaled(ICONS["QuarvelMenuLogo"][1], 1.4, 22))
TILES["Opaltone2AppIcon"] = ((180, 180), ((252, 166, 92), (218, 64, 124), 40), lambda: (
    [ring(90, 90, 46, 10), disc(90, 90, 22)] + [line([(90 + 62 * math.cos(math.radians(a)), 90 + 62 * math.sin(math.radians(a))),
                                                      (90 + 76 * math.cos(math.radians(a)), 90 + 76 * math.sin(math.radians(a)))], 8)
                                                for a in range(0, 360, 45)], []))


def main():
    folder = output_folder(__doc__, None)
    os.makedirs(folder, exist_ok=True)
    for name, (size, shapes) in sorted(ICONS.items()):
        add, remove = shapes()
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png_bytes(size[0], size[1], 4, render(size, add, remove)))
    for name, (size, tile, shapes) in sorted(TILES.items()):
        add, remove = shapes()
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png_bytes(size[0], size[1], 4, render_tile(size, tile, add, remove)))


if __name__ == "__main__":
    main()
