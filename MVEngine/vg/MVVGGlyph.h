#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

// A colour picture that stands for a glyph (an emoji of a colour face): the image and the rect
// it covers in text coordinates.
struct MVVGPicture {
    std::shared_ptr<pf::Image> image;
    pf::Rect rect;

    bool operator==(const MVVGPicture& other) const { return image == other.image && rect == other.rect; }
};

// One typeset glyph: its outline already placed at its baseline origin in text coordinates
// (points, y down, the first baseline at y = 0), the glyph's index in its font, the font, and the
// origin on the baseline (the line origin plus the glyph's position along the line; a mark that
// shaping moves up or down keeps the baseline's y and has the offset in its outline). A glyph of
// a colour face has no outline but a picture placed the same way. An immutable value; glyphs
// compare equal when outline, picture, index, font and origin are equal.
class MVVGGlyph {
public:
    MVVGGlyph(pf::Path path, std::uint16_t glyphIndex, pf::Font font, pf::Point baselineOrigin);
    // A colour glyph: an empty outline and the picture.
    MVVGGlyph(MVVGPicture picture, std::uint16_t glyphIndex, pf::Font font, pf::Point baselineOrigin);

    const pf::Path& path() const { return path_; }
    // Only colour glyphs have one (an empty image pointer otherwise).
    const MVVGPicture& picture() const { return picture_; }
    bool hasPicture() const { return static_cast<bool>(picture_.image); }
    std::uint16_t glyphIndex() const { return glyphIndex_; }
    const pf::Font& font() const { return font_; }
    pf::Point baselineOrigin() const { return baselineOrigin_; }

    bool operator==(const MVVGGlyph& other) const;

private:
    pf::Path path_;
    MVVGPicture picture_;
    std::uint16_t glyphIndex_;
    pf::Font font_;
    pf::Point baselineOrigin_;
};
