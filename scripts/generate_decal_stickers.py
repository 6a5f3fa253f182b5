#!/usr/bin/env python3
"""Writes the Decals feature's stickers as vector files (Decal<Name>.svg) and their items.

Deterministic: the same files come out on every run (plain Python, no packages). Every sticker
is drawn with the elements the vector reader knows (path, circle, ellipse, rect, polygon, line,
groups placed by translation only) on a 100-unit view box, in groups a user picks from: shapes,
love, nature, weather, arrows, celebrations and faces. Stickers in one colour are written for
recolouring (their items make mutable shapes); the others keep their own colours.

With --model the Decals category of resources/QVDecalsFeatureModel.plist is rewritten to list
the stickers in group order after the four stickers stored projects already use (Heart, Ring,
Nested and Tall, whose files this script leaves alone).

    scripts/generate_decal_stickers.py resources [--model]
"""
import math
import os
import plistlib
import sys

from generator_args import output_folder

# Colours of the set.
RED = "#e8463c"
PINK = "#f06292"
ORANGE = "#fb8c00"
YELLOW = "#fdd835"
GREEN = "#43a047"
DARK_GREEN = "#2e7d32"
BLUE = "#1e88e5"
SKY = "#4fc3f7"
PURPLE = "#8e24aa"
BROWN = "#6d4c41"
WHITE = "#ffffff"
INK = "#263238"
GREY = "#b0bec5"


def f(x):
    return ("%.2f" % x).rstrip("0").rstrip(".")


def poly(points):
    return "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in points) + " Z"


def star_points(cx, cy, outer, inner, count, turn=-90):
    points = []
    for k in range(2 * count):
        r = outer if k % 2 == 0 else inner
        a = math.radians(turn + k * 180 / count)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def regular(cx, cy, r, count, turn=-90):
    return [(cx + r * math.cos(math.radians(turn + k * 360 / count)),
             cy + r * math.sin(math.radians(turn + k * 360 / count))) for k in range(count)]


def heart_path(cx, cy, w):
    # The heart of the set's first sticker, scaled to width w about its top centre.
    s = w / 100
    pts = [(50, 88), (20, 65), (0, 45), (0, 25), (0, 10), (12, 0), (27, 0), (38, 0), (46, 6), (50, 14), (54, 6),
           (62, 0), (73, 0), (88, 0), (100, 10), (100, 25), (100, 45), (80, 65), (50, 88)]
    p = [(cx + (x - 50) * s, cy + y * s) for x, y in pts]
    d = "M%s %s" % (f(p[0][0]), f(p[0][1]))
    for i in range(1, len(p) - 1, 3):
        d += " C%s %s %s %s %s %s" % (f(p[i][0]), f(p[i][1]), f(p[i + 1][0]), f(p[i + 1][1]),
                                      f(p[i + 2][0]), f(p[i + 2][1]))
    return d + " Z"


def circle(cx, cy, r, fill, extra=""):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (f(cx), f(cy), f(r), fill, extra)


def path(d, fill="none", stroke=None, width=None, extra=""):
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s"' % (stroke, f(width or 1))
    return s + extra + "/>"


def face(mouth, eyes, cheeks=False):
    parts = [circle(50, 50, 46, YELLOW, ' stroke="%s" stroke-width="3"' % ORANGE)]
    parts += eyes
    parts.append(mouth)
    if cheeks:
        parts += [circle(24, 62, 7, PINK, ' opacity="0.6"'), circle(76, 62, 7, PINK, ' opacity="0.6"')]
    return parts


def stickers():
    """(file name, title, group, mutable, comment, elements)"""
    out = []

    def add(name, title, group, mutable, comment, *elements):
        out.append((name, title, group, mutable, comment, list(elements)))

    # Shapes
    add("DecalStar", "Star", "Shapes", True, "A five-pointed star.", path(poly(star_points(50, 53, 48, 20, 5)), YELLOW))
    add("DecalCircle", "Dot", "Shapes", True, "A round dot.", circle(50, 50, 46, BLUE))
    add("DecalTriangle", "Triangle", "Shapes", True, "A triangle standing on its base.",
        path(poly([(50, 6), (96, 90), (4, 90)]), GREEN))
    add("DecalHexagon", "Hexagon", "Shapes", True, "A regular hexagon.", path(poly(regular(50, 50, 47, 6, 0)), PURPLE))
    add("DecalDiamond", "Diamond", "Shapes", True, "A rhombus on its point.",
        path(poly([(50, 2), (88, 50), (50, 98), (12, 50)]), SKY))
    add("DecalSparkle", "Sparkle", "Shapes", True, "A four-pointed sparkle.",
        path(poly(star_points(50, 50, 48, 12, 4)), YELLOW))
    # Love
    add("DecalTwoHearts", "Two Hearts", "Love", False, "Two hearts, one over the other.",
        path(heart_path(36, 10, 60), PINK), path(heart_path(62, 34, 56), RED, WHITE, 3))
    add("DecalLoveLetter", "Letter", "Love", False, "An envelope sealed with a heart.",
        '<rect x="4" y="20" width="92" height="62" fill="%s" stroke="%s" stroke-width="3"/>' % (WHITE, GREY),
        path("M6 22 L50 56 L94 22", "none", GREY, 3), path(heart_path(50, 42, 28), RED))
    add("DecalHeartOutline", "Outline", "Love", True, "A heart drawn as an outline.",
        path(heart_path(50, 6, 92) + " " + heart_path(50, 22, 60).replace("M", "M", 1), RED,
             extra=' fill-rule="evenodd"'))
    # Nature
    petals = [circle(50 + 24 * math.cos(math.radians(a)), 50 + 24 * math.sin(math.radians(a)), 18, PINK)
              for a in range(-90, 270, 60)]
    add("DecalFlower", "Flower", "Nature", False, "A flower of six petals.", *petals, circle(50, 50, 15, YELLOW))
    add("DecalLeaf", "Leaf", "Nature", False, "A leaf with its vein.",
        path("M10 90 C10 40 40 8 92 8 C92 60 60 90 10 90 Z", GREEN), path("M14 86 L80 20", "none", DARK_GREEN, 4))
    add("DecalTree", "Tree", "Nature", False, "A round tree on a trunk.",
        '<rect x="42" y="60" width="16" height="38" fill="%s"/>' % BROWN, circle(50, 38, 34, GREEN),
        circle(36, 30, 8, DARK_GREEN, ' opacity="0.5"'), circle(62, 46, 6, DARK_GREEN, ' opacity="0.5"'))
    add("DecalPaw", "Paw", "Nature", True, "A paw print.", '<ellipse cx="50" cy="66" rx="24" ry="20" fill="%s"/>' % BROWN,
        circle(20, 40, 10, BROWN), circle(38, 22, 10, BROWN), circle(62, 22, 10, BROWN), circle(80, 40, 10, BROWN))
    # Weather
    rays = [path("M%s %s L%s %s" % (f(50 + 30 * math.cos(math.radians(a))), f(50 + 30 * math.sin(math.radians(a))),
                                     f(50 + 46 * math.cos(math.radians(a))), f(50 + 46 * math.sin(math.radians(a)))),
                 "none", ORANGE, 6, ' stroke-linecap="round"') for a in range(0, 360, 45)]
    add("DecalSun", "Sun", "Weather", False, "A sun with eight rays.", *rays, circle(50, 50, 22, YELLOW))
    cloud = "M22 78 C8 78 4 62 16 56 C12 40 32 32 40 42 C44 24 72 22 76 42 C92 40 98 60 86 70 C84 76 80 78 76 78 Z"
    add("DecalCloud", "Cloud", "Weather", True, "A cloud.", path(cloud, SKY))
    drops = [path("M%s 70 C%s 80 %s 90 %s 90 C%s 90 %s 80 %s 70 Z" % (f(x), f(x - 6), f(x - 6), f(x), f(x + 6),
                                                                   f(x + 6), f(x)), BLUE) for x in (30, 50, 70)]
    add("DecalRain", "Rain", "Weather", False, "A cloud with rain drops.",
        path("M22 62 C8 62 4 46 16 40 C12 24 32 16 40 26 C44 8 72 6 76 26 C92 24 98 44 86 54 C84 60 80 62 76 62 Z",
             GREY), *drops)
    add("DecalLightning", "Lightning", "Weather", True, "A lightning bolt.",
        path(poly([(58, 2), (18, 56), (46, 56), (36, 98), (82, 38), (54, 38), (66, 2)]), YELLOW))
    arms = []
    for a in range(0, 360, 60):
        c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
        arms.append(path("M50 50 L%s %s" % (f(50 + 44 * c), f(50 + 44 * s)), "none", SKY, 6, ' stroke-linecap="round"'))
        for t, l in ((0.55, 12), (0.8, 9)):
            px, py = 50 + 44 * t * c, 50 + 44 * t * s
            for side in (-1, 1):
                a2 = math.radians(a + side * 45)
                arms.append(path("M%s %s L%s %s" % (f(px), f(py), f(px + l * math.cos(a2)), f(py + l * math.sin(a2))),
                                 "none", SKY, 4, ' stroke-linecap="round"'))
    add("DecalSnowflake", "Snowflake", "Weather", False, "A six-armed snowflake.", *arms)
    add("DecalMoon", "Moon", "Weather", True, "A crescent moon.",
        path("M62 6 C34 10 16 34 20 60 C24 84 48 98 72 94 C52 86 40 66 42 46 C44 28 52 14 62 6 Z", YELLOW))
    bands = [path("M%s 80 A%s %s 0 0 1 %s 80" % (f(50 - r), f(r), f(r), f(50 + r)), "none", c, 8)
             for r, c in ((44, RED), (36, ORANGE), (28, YELLOW), (20, GREEN), (12, BLUE))]
    add("DecalRainbow", "Rainbow", "Weather", False, "A rainbow of five bands.", *bands)
    # Arrows
    add("DecalArrow", "Arrow", "Arrows", True, "An arrow pointing right.",
        path(poly([(4, 38), (56, 38), (56, 16), (96, 50), (56, 84), (56, 62), (4, 62)]), RED))
    add("DecalCurvedArrow", "Curved", "Arrows", True, "An arrow bending round to the right.",
        path("M10 90 C10 50 30 30 62 30 L62 12 L94 40 L62 68 L62 50 C40 50 28 62 28 90 Z", ORANGE))
    add("DecalDoubleArrow", "Both Ways", "Arrows", True, "An arrow with a head at each end.",
        path(poly([(2, 50), (28, 22), (28, 40), (72, 40), (72, 22), (98, 50), (72, 78), (72, 60), (28, 60),
                   (28, 78)]), BLUE))
    # Celebrations
    add("DecalBalloon", "Balloon", "Party", False, "A balloon on its string.",
        '<ellipse cx="50" cy="38" rx="30" ry="36" fill="%s"/>' % RED, path(poly([(44, 78), (56, 78), (50, 72)]), RED),
        path("M50 78 C44 86 56 90 50 98", "none", GREY, 2),
        '<ellipse cx="40" cy="26" rx="6" ry="10" fill="%s" opacity="0.5"/>' % WHITE)
    add("DecalGift", "Gift", "Party", False, "A wrapped present with a bow.",
        '<rect x="10" y="40" width="80" height="56" fill="%s"/>' % PURPLE,
        '<rect x="6" y="28" width="88" height="16" fill="%s"/>' % PURPLE,
        '<rect x="44" y="28" width="12" height="68" fill="%s"/>' % YELLOW,
        path("M50 28 C30 6 14 20 30 28 Z", YELLOW), path("M50 28 C70 6 86 20 70 28 Z", YELLOW))
    add("DecalPartyHat", "Party Hat", "Party", False, "A striped party hat with a pompom.",
        path(poly([(50, 12), (84, 94), (16, 94)]), BLUE), path(poly([(40, 36), (60, 36), (65, 48), (35, 48)]), YELLOW),
        path(poly([(30, 60), (70, 60), (75, 72), (25, 72)]), YELLOW), circle(50, 10, 9, PINK))
    add("DecalCrown", "Crown", "Party", True, "A crown of five points.",
        path(poly([(6, 84), (6, 26), (28, 52), (50, 14), (72, 52), (94, 26), (94, 84)]), YELLOW))
    confetti = [path(poly([(x, y), (x + 8, y - 3), (x + 10, y + 3), (x + 2, y + 6)]), c)
                for x, y, c in ((10, 20, RED), (60, 12, BLUE), (30, 50, GREEN), (76, 40, ORANGE), (14, 80, PURPLE),
                                (52, 76, PINK), (84, 84, YELLOW), (44, 30, YELLOW))]
    add("DecalConfetti", "Confetti", "Party", False, "Scattered confetti.", *confetti,
        circle(70, 62, 4, RED), circle(26, 36, 4, BLUE), circle(90, 16, 4, GREEN))
    # Faces
    eye = lambda x: '<ellipse cx="%s" cy="38" rx="6" ry="9" fill="%s"/>' % (f(x), INK)
    add("DecalSmile", "Smile", "Faces", False, "A smiling face.",
        *face(path("M28 60 C36 80 64 80 72 60", "none", INK, 5, ' stroke-linecap="round"'), [eye(35), eye(65)], True))
    add("DecalWink", "Wink", "Faces", False, "A winking face.",
        *face(path("M30 62 C40 78 62 76 72 60", "none", INK, 5, ' stroke-linecap="round"'),
              [eye(35), path("M58 40 C62 34 70 34 74 40", "none", INK, 5, ' stroke-linecap="round"')]))
    add("DecalLaugh", "Laugh", "Faces", False, "A laughing face, mouth open.",
        *face(path("M24 56 L76 56 C74 84 26 84 24 56 Z", INK),
              [path("M26 40 C30 32 40 32 44 40", "none", INK, 5, ' stroke-linecap="round"'),
               path("M56 40 C60 32 70 32 74 40", "none", INK, 5, ' stroke-linecap="round"')], True))
    add("DecalLoveEyes", "In Love", "Faces", False, "A face with hearts for eyes.",
        *face(path("M30 64 C40 78 60 78 70 64", "none", INK, 5, ' stroke-linecap="round"'),
              [path(heart_path(34, 28, 22), RED), path(heart_path(66, 28, 22), RED)]))
    add("DecalCool", "Cool", "Faces", False, "A face in sunglasses.",
        *face(path("M32 66 C42 74 58 74 68 66", "none", INK, 5, ' stroke-linecap="round"'),
              [path("M12 34 L88 34 L84 50 C80 58 62 58 58 48 L54 40 L46 40 L42 48 C38 58 20 58 16 50 Z", INK)]))
    add("DecalBubble", "Speech", "Faces", False, "A speech bubble.",
        path("M14 10 L86 10 C92 10 96 14 96 20 L96 60 C96 66 92 70 86 70 L44 70 L24 92 L28 70 L14 70 C8 70 4 66 4 60"
             " L4 20 C4 14 8 10 14 10 Z", WHITE, INK, 3),
        circle(30, 40, 6, INK), circle(50, 40, 6, INK), circle(70, 40, 6, INK))
    return out


def svg(name, comment, elements):
    body = "\n".join("  " + e for e in elements)
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">\n'
            "  <!-- %s -->\n%s\n</svg>\n" % (comment, body))


# The stickers that stored projects already name: kept first, with their keys and kinds.
KEPT = [("Heart", "Heart", "DecalHeart", True), ("Ring", "Ring", "DecalRing", True),
        ("Nested", "House", "DecalNested", False), ("Tall", "Bottle", "DecalTall", True)]


def item(key, title, identifier, mutable):
    return {"key": key, "title": title, "type": "QVFeatureSelectableItem",
            "value": {"type": "QVVGShapeImportModel",
                      "model": {"identifier": identifier,
                                "type": "QVVGObjectTypeMutableShape" if mutable else "QVVGObjectTypeShape"}}}


def write_model(folder, made):
    model_path = os.path.join(folder, "QVDecalsFeatureModel.plist")
    with open(model_path, "rb") as f:
        model = plistlib.load(f)
    category = next(c for c in model["categories"] if c.get("key") == "Decals")
    items = [item(*k) for k in KEPT]
    items += [item(name[len("Decal"):], title, name, mutable) for name, title, _, mutable, _, _ in made]
    category["items"] = items
    with open(model_path, "wb") as f:
        plistlib.dump(model, f, sort_keys=True)


def main():
    args = [a for a in sys.argv[1:] if a != "--model"]
    with_model = "--model" in sys.argv[1:]
    sys.argv[1:] = args
    folder = output_folder(__doc__, "resources")
    made = stickers()
    for name, _, _, _, comment, elements in made:
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(svg(name, comment, elements))
    if with_model:
        write_model(folder, made)
    print("%d stickers in %s" % (len(made), folder))


if __name__ == "__main__":
    main()
