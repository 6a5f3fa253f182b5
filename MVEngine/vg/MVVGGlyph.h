#pragma once

#include <cstdint>

#include "platform/graphics/Font.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Point.h"

// One typeset glyph: its outline already placed at its baseline origin in text coordinates
// (points, y down, the first baseline at y = 0), the glyph's index in its font, the font, and the
// origin on the baseline (the line origin plus the glyph's position along the line; a mark that
// shaping moves up or down keeps the baseline's y and has the offset in its outline). An immutable
// value; glyphs compare equal when outline, index, font and origin are equal.
class MVVGGlyph {
public:
    MVVGGlyph(pf::Path path, std::uint16_t glyphIndex, pf::Font font, pf::Point baselineOrigin);

    const pf::Path& path() const { return path_; }
    std::uint16_t glyphIndex() const { return glyphIndex_; }
    const pf::Font& font() const { return font_; }
    pf::Point baselineOrigin() const { return baselineOrigin_; }

    bool operator==(const MVVGGlyph& other) const;

private:
    pf::Path path_;
    std::uint16_t glyphIndex_;
    pf::Font font_;
    pf::Point baselineOrigin_;
};
