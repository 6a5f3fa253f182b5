#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Size.h"

namespace pf {

// The platform's values. Natural follows the direction of the paragraph (its first strong
// character); Justified lines are set like Natural ones.
enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

// Per paragraph: the attributes of a paragraph's first character decide for all of it.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    // Extra space between the lines of the paragraph, in points.
    double lineSpacing = 0;

    bool operator==(const ParagraphStyle&) const = default;
};

// A shadow kept with a run of text: its colour (with alpha), offset and blur radius in points.
struct TextShadow {
    Color color = Color::clear();
    Size offset;
    double blurRadius = 0;

    bool operator==(const TextShadow&) const = default;
};

// What a run of text looks like.
struct TextAttributes {
    Font font;
    Color color = Color::black();
    // Points added to the advance of every character (negative tightens).
    double kerning = 0;
    // Whether the face may join letters into ligatures (fi, fl, ...).
    bool ligatures = true;
    ParagraphStyle paragraphStyle;
    // Kept with the text for owners that draw its outlines themselves (vector text objects);
    // TextLayout neither reads nor draws them. Absent until an owner sets them.
    std::optional<Color> strokeColor;
    std::optional<double> strokeWidth;
    std::optional<TextShadow> shadow;

    bool operator==(const TextAttributes&) const = default;
};

}  // namespace pf
