#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace pf {

class FontFace;

// A typeface at a point size, found by name through fontconfig.
//
// The names the application asks for are those of its design (Calibri, Impact, Arial, ...);
// they map to free faces of Debian's font packages (see resources/fonts/README). Other names are
// looked up as PostScript names, then as family names. A name that finds nothing gives the
// default face (DejaVu Sans), says so once in the platform log, and reports isFallback().
//
// Fonts are small values; the faces behind them are loaded once per process and shared, and are
// safe to use from any thread. Metrics are in points; glyph outlines are unhinted.
class Font {
public:
    // The default face at 12 points.
    Font();
    static Font withName(std::string_view name, double pointSize);
    static Font defaultFont(double pointSize);
    static constexpr std::string_view DefaultFamily = "DejaVu Sans";

    // The name the font was asked for (kept also when the default face stands in for it).
    const std::string& fontName() const { return name_; }
    double pointSize() const { return size_; }
    Font withSize(double pointSize) const;
    bool isFallback() const { return fallback_; }

    // The face actually used.
    const std::string& familyName() const;
    const std::string& styleName() const;
    const std::string& postScriptName() const;
    const std::string& filePath() const;
    // The face's index in its file (collections such as .ttc files hold several).
    int faceIndex() const;

    // Distance from the baseline to the top of the tallest glyphs (positive) and to the bottom
    // of the deepest (negative), the gap the face asks for between lines, and their sum
    // ascender − descender + leading.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const { return ascender() - descender() + leading(); }

    // The face's glyph for a character, 0 (the missing glyph) when it has none.
    std::uint32_t glyphForCharacter(char32_t c) const;
    bool hasGlyphForCharacter(char32_t c) const;

    // For a character this face has no glyph for: an installed face that has one, at the same
    // size, named by that face's PostScript name (so it never takes this font's name). The face
    // is fontconfig's first choice, among the installed outline faces, for this font's family and
    // the language of the character's script; colour bitmap faces are passed over, since their
    // glyphs have no outlines to fill or stroke. Empty when no installed face has the character.
    // Each answer is kept for the life of the process, per face and character.
    std::optional<Font> fallbackForCharacter(char32_t c) const;
    // For a cluster (a base character with its marks, joiners and selectors) that this face
    // cannot draw whole: the first installed outline face, in the order above for the script of
    // its first character, that has every character of it. Default-ignorable characters (joiners,
    // selectors) are not asked for: shaping hides them where a face lacks them. Empty when no face
    // has them all. Kept for the life of the process, per face and cluster.
    std::optional<Font> fallbackForCluster(std::u32string_view cluster) const;
    // Whether the face draws every character of the cluster (default-ignorables aside).
    bool hasGlyphsForCluster(std::u32string_view cluster) const;

    // The colour emoji face (Noto Color Emoji) at a size, when installed; with `color` false the
    // outline one (Symbola), for text drawn as outlines. Every emoji of a text is set in one of
    // them, so that emoji share one style.
    static std::optional<Font> emojiFont(double pointSize, bool color = true);
    // Whether the face's glyphs are colour pictures (bitmaps or layers) rather than outlines to
    // fill: they are drawn as they are (BitmapContext::drawColorGlyphs) and have no path.
    bool hasColorGlyphs() const;
    // The glyph's ink box in points, y down from the baseline origin (the top is negative above
    // the baseline); the null rect for a glyph without ink.
    Rect inkBoundsForGlyph(std::uint32_t glyph) const;
    // The same box's top and bottom only (y down), for those who ask it of every glyph of a
    // text; false, and nothing set, for a glyph without ink.
    bool verticalInkForGlyph(std::uint32_t glyph, double& top, double& bottom) const;
    // The pen advance of a glyph on its own (shaping may change it in context).
    double advanceForGlyph(std::uint32_t glyph) const;
    // The glyph's outline in points, y up from the baseline origin as type designers draw it,
    // then mapped by the transform (scale by (1, -1) to turn it y-down). Spaces and unknown glyphs
    // give an empty path.
    Path pathForGlyph(std::uint32_t glyph, const AffineTransform& transform = AffineTransform::identity()) const;

    // For shaping: HarfBuzz's font of the face, scaled in font units (unitsPerEm per em).
    hb_font_t* harfBuzzFont() const;
    double unitsPerEm() const;
    // For drawing with Cairo: the face as a Cairo font face (colour glyphs loaded in colour),
    // made once per face and owned by it.
    cairo_font_face_t* cairoFontFace() const;

    // The face behind the font, shared by every font of that face (an identity, not a name).
    const void* faceIdentity() const { return face_.get(); }

    // Same name at the same size.
    bool operator==(const Font& other) const { return name_ == other.name_ && size_ == other.size_; }

private:
    Font(std::string name, double size, std::shared_ptr<const FontFace> face, bool fallback);

    std::string name_;
    double size_ = 12;
    std::shared_ptr<const FontFace> face_;
    bool fallback_ = false;
};

}  // namespace pf
