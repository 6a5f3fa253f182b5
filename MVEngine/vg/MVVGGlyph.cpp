/*
 * Builds a glyph from either an outline or a picture, leaving the other member
 * default-constructed, and compares glyphs member by member.
 */
#include "MVEngine/vg/MVVGGlyph.h"

MVVGGlyph::MVVGGlyph(pf::Path path, std::uint16_t glyphIndex, pf::Font font, pf::Point baselineOrigin)
    : path_(std::move(path)), glyphIndex_(glyphIndex), font_(std::move(font)), baselineOrigin_(baselineOrigin) {}

MVVGGlyph::MVVGGlyph(MVVGPicture picture, std::uint16_t glyphIndex, pf::Font font, pf::Point baselineOrigin)
    : picture_(std::move(picture)), glyphIndex_(glyphIndex), font_(std::move(font)), baselineOrigin_(baselineOrigin) {}

// Pictures compare by image pointer: separate images with identical pixels make the glyphs
// unequal.
bool MVVGGlyph::operator==(const MVVGGlyph& other) const {
    return path_ == other.path_ && picture_ == other.picture_ && glyphIndex_ == other.glyphIndex_ &&
           font_ == other.font_ && baselineOrigin_.x == other.baselineOrigin_.x &&
           baselineOrigin_.y == other.baselineOrigin_.y;
}
