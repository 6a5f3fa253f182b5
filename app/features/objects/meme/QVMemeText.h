#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/vg/MVVGGlyph.h"
#include "MVEngine/vg/MVVGLines.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class ShapeLayer;
}
class QVVGTextImportModel;

// One row of the caption glyph table: the glyphs with these indices of the face whose PostScript
// name is `fontName` are rewritten by `transform`, which refuses outlines it does not handle.
struct QVMemeGlyphModification {
    std::string fontName;
    std::vector<std::uint16_t> glyphIndices;
    std::function<pf::Result<MVVGGlyph>(const MVVGGlyph&)> transform;
};

// A meme caption: a text object typeset in the caption font (qv_memeTextFont) with character
// spacing 0.02 and line spacing -0.1, centred, drawn as white glyphs over a black silhouette.
//
// The outline is not the glyphs' own stroke (the front layer's line width stays 0): a shape layer
// of the joined glyph paths lies directly beneath the front layer, stroked and filled in the
// stroke colour, so that only the outer half of its stroke shows around the glyphs and nothing
// shows where glyphs overlap. Its joins are round, so the visible outline is the glyphs grown by
// half the stroke width. The silhouette is taken once, when the caption is built: a caption's
// glyphs never change (a new string makes a new caption).
//
// Captions in the genuine "Impact" face have a few glyphs rewritten before use (the A glyphs and
// the "Aesc" glyph). The table is applied only when the PostScript name of the face actually
// used is "Impact": a face standing in under that name numbers its glyphs differently. A glyph
// that its transform cannot handle is kept as typeset, with a logged warning.
//
// The stroke width has no upper bound (the processor derives it from the line height).
class QVMemeText : public QVVGText {
    PF_CLASS(QVMemeText, QVVGText)
public:
    static constexpr double kDefaultCharacterSpacing = 0.02;
    static constexpr double kDefaultLineSpacing = -0.1;
    static constexpr double kStrokeWidthPerLineHeight = 0.05;

    // The lines are laid out as QVVGText's; their string's first character gives the appearance.
    QVMemeText(std::shared_ptr<const MVVGLines> lines, double leadingFactor, double trackingFactor);

    // A caption of the string (the table applied to its glyphs), with its import model.
    static std::shared_ptr<QVMemeText> memeWithText(const std::string& text);
    // "identifier" the caption font's name, "text", spacing 0.02 and -0.1, alignment 1 (centred).
    static std::shared_ptr<QVVGTextImportModel> importModelWithText(const std::string& text);
    // QVVGText's defaults with the caption font at 30 points, a black stroke of width 15 and
    // centred paragraphs; made once per process.
    static const pf::TextAttributes& defaultAttributes();
    // 0.05 × the line height.
    static double strokeWidthForLineHeight(double lineHeight);

    // The glyph rewritten by the first row of the table that matches it, else the glyph itself; a
    // glyph the row's transform refuses is kept as typeset (logged).
    static MVVGGlyph modifiedGlyphForGlyph(const MVVGGlyph& glyph);
    static MVVGGlyph modifiedGlyphForGlyph(const MVVGGlyph& glyph, const std::vector<QVMemeGlyphModification>& table);
    // The two rows for the genuine face, made once.
    static const std::vector<QVMemeGlyphModification>& glyphModificationTable();
    // The transforms. The outline comes from a font file: one of another shape than the genuine
    // face's (a cubic curve, a curve in the Aesc) is an error naming what was found.
    static pf::Result<MVVGGlyph> nonAescGlyphTransform(const MVVGGlyph& glyph);
    static pf::Result<MVVGGlyph> aescGlyphTransform(const MVVGGlyph& glyph);

    void setStrokeColor(MVVector3 value) override;
    void setStrokeWidth(double value) override;
    double maxStrokeWidth() const override;

    // Made on first use beneath the front layer.
    const std::shared_ptr<pf::ShapeLayer>& silhouetteLayer();
    void updateStrokeColorOfSilhouetteLayer();

    std::shared_ptr<QVVGObject> copy() const override;

private:
    std::shared_ptr<pf::ShapeLayer> silhouetteLayer_;
};
