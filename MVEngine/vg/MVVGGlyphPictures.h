#pragma once

#include <cstdint>
#include <optional>

#include "MVEngine/vg/MVVGGlyph.h"

// Pictures of colour glyphs (emoji) for text drawn as vector objects, whose outlines are filled
// and stroked but whose colour glyphs have no outline.
//
// A glyph's picture is drawn by Cairo from the face's own colour bitmap at 128 pixels per em,
// about the resolution the colour faces' bitmaps have, so that an emoji shown large on a photo
// keeps their detail; the image covers the glyph's ink box. Images are kept per face and glyph
// (a few hundred at most) and shared by every text. Safe on any thread.
class MVVGGlyphPictures {
public:
    static constexpr double kPixelsPerEm = 128;

    // The picture of a glyph of a colour face whose pen stands at `baselineOrigin` (text
    // coordinates, y down): its ink box there and its image. Nothing for a glyph without ink (or
    // of a face without colour glyphs).
    static std::optional<MVVGPicture> pictureForGlyph(std::uint32_t glyph, const pf::Font& font,
                                                      pf::Point baselineOrigin);
};
