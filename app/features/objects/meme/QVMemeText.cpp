/*
 * Turns a string into a drawable meme caption, with glyphs on top of a silhouette that supplies
 * their outline. memeWithText runs the whole path: import model, attributes, typesetting,
 * rewriting of certain glyph outlines, then the constructor, which creates the silhouette from the
 * front layer. Glyph outlines must therefore be final before construction. Afterwards the colour
 * and width setters update the base class first and the silhouette second, and a copy starts from
 * lines that are already rewritten.
 */
#include "app/features/objects/meme/QVMemeText.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "MVEngine/vg/MVVGTypesetter.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "platform/ui/render/ShapeLayer.h"

namespace {

// The path walker passes the element type as a plain 32-bit integer, so the enumerators are
// converted here to constants that can serve as case labels.
constexpr std::int32_t kMemeMoveTo = static_cast<std::int32_t>(pf::PathElementType::MoveToPoint);
constexpr std::int32_t kMemeLineTo = static_cast<std::int32_t>(pf::PathElementType::AddLineToPoint);
constexpr std::int32_t kMemeQuadTo = static_cast<std::int32_t>(pf::PathElementType::AddQuadCurveToPoint);
constexpr std::int32_t kMemeCurveTo = static_cast<std::int32_t>(pf::PathElementType::AddCurveToPoint);
constexpr std::int32_t kMemeClose = static_cast<std::int32_t>(pf::PathElementType::CloseSubpath);

pf::Point memePlus(pf::Point a, pf::Point b) { return {a.x + b.x, a.y + b.y}; }
pf::Point memeMinus(pf::Point a, pf::Point b) { return {a.x - b.x, a.y - b.y}; }
pf::Point memeTimes(double f, pf::Point a) { return {f * a.x, f * a.y}; }

}  // namespace

// --- Building

QVMemeText::QVMemeText(std::shared_ptr<const MVVGLines> lines, double leadingFactor, double trackingFactor)
    : QVVGText(DeferredAppearance{}, std::move(lines), leadingFactor, trackingFactor) {
    // Read here, where the caption's own stroke range is in force.
    if (!this->lines()->attributedString().empty()) initializeAppearanceValues();
    updateFillColorOfFrontLayer();
    // Brings the silhouette into being, for an empty caption too.
    setStrokeColor(strokeColor());
    // Handing the current width back to the setter is not redundant: the override moves the width
    // to the silhouette and sets the front layer's line width to 0. Without this call the
    // silhouette would have no caption width until someone set one.
    setStrokeWidth(strokeWidth());
}

std::shared_ptr<QVVGTextImportModel> QVMemeText::importModelWithText(const std::string& text) {
    // Character spacing is passed before line spacing here, while the QVMemeText constructor takes
    // line spacing first. Both are doubles, so a swap would compile unnoticed.
    return std::make_shared<QVVGTextImportModel>(qv_memeTextFont().fontName(), text, kDefaultCharacterSpacing,
                                                 kDefaultLineSpacing, 1);
}

const pf::TextAttributes& QVMemeText::defaultAttributes() {
    static const pf::TextAttributes attributes = [] {
        // Starts from a copy of the base defaults, so attributes not set below follow QVVGText.
        pf::TextAttributes a = QVVGText::defaultAttributes();
        a.font = qv_memeTextFont();
        a.strokeColor = pf::Color::black();
        a.strokeWidth = 15;
        a.paragraphStyle.alignment = pf::TextAlignment::Center;
        return a;
    }();
    return attributes;
}

std::shared_ptr<QVMemeText> QVMemeText::memeWithText(const std::string& text) {
    auto importModel = importModelWithText(text);
    pf::TextAttributes attributes = defaultAttributes();
    // Font name and alignment are read from the import model, so the model stored with the caption
    // and the typeset text agree; the point size stays the default one.
    attributes.font = pf::Font::withName(importModel->identifier(), attributes.font.pointSize());
    attributes.paragraphStyle.alignment = static_cast<pf::TextAlignment>(importModel->defaultTextAlignment());
    const pf::AttributedString string = attributedStringWithDefaultValues(pf::AttributedString(text, attributes));
    const MVVGLines typeset = MVVGTypesetter::linesFromAttributedString(string);
    // The glyphs are rewritten between typesetting and construction because the constructor takes
    // the silhouette from the front layer and it is not taken again. Rewriting them later would
    // leave the old outlines in the silhouette.
    auto lines = std::make_shared<const MVVGLines>(
        typeset.linesWithGlyphsTransformedUsingBlock([](const MVVGGlyph& g) { return modifiedGlyphForGlyph(g); }));
    auto meme = std::make_shared<QVMemeText>(std::move(lines), kDefaultLineSpacing, kDefaultCharacterSpacing);
    meme->setImportModel(importModel);
    return meme;
}

double QVMemeText::strokeWidthForLineHeight(double lineHeight) {
    // A line height of 200 gives a stroke of 10, of which 5 show outside the glyph edge.
    return kStrokeWidthPerLineHeight * lineHeight;
}

// --- Glyph table

const std::vector<QVMemeGlyphModification>& QVMemeText::glyphModificationTable() {
    static const std::vector<QVMemeGlyphModification> table{
        {"Impact", {36, 98, 99, 173, 174, 199, 201, 262, 266, 461}, &QVMemeText::nonAescGlyphTransform},
        {"Impact", {144}, &QVMemeText::aescGlyphTransform},
    };
    return table;
}

MVVGGlyph QVMemeText::modifiedGlyphForGlyph(const MVVGGlyph& glyph) {
    return modifiedGlyphForGlyph(glyph, glyphModificationTable());
}

MVVGGlyph QVMemeText::modifiedGlyphForGlyph(const MVVGGlyph& glyph,
                                            const std::vector<QVMemeGlyphModification>& table) {
    // The face actually used decides: a face standing in under the asked-for name numbers its
    // glyphs its own way.
    const std::string& face = glyph.font().postScriptName();
    // The first row that matches both face and index decides the outcome, even when its transform
    // refuses the glyph; later rows are not tried. Index 144 in "Impact" fails the first row's
    // index test and reaches aescGlyphTransform through the second, while the same index in
    // another face leaves the loop unchanged.
    for (const auto& row : table) {
        if (row.fontName != face) continue;
        if (std::find(row.glyphIndices.begin(), row.glyphIndices.end(), glyph.glyphIndex()) == row.glyphIndices.end())
            continue;
        auto rewritten = row.transform(glyph);
        if (rewritten) return std::move(rewritten).value();
        MVLogWarning("Glyph %u of %s kept as typeset: %s", unsigned(glyph.glyphIndex()), face.c_str(),
                     rewritten.error().localizedDescription().c_str());
        return glyph;
    }
    return glyph;
}

// Copies the outline element by element and changes only the join between the first two quadratic
// curves, which becomes a short straight bevel. The construction relies on the second curve
// starting where the first one ends.
pf::Result<MVVGGlyph> QVMemeText::nonAescGlyphTransform(const MVVGGlyph& glyph) {
    pf::Path path;
    int curves = 0;
    std::optional<std::string> refusal;
    pf::Point a{}, b{};
    MVCGPathInspectWithBlock(glyph.path(), [&](std::int32_t type, std::vector<pf::Point> points) {
        // The callback has no way to stop the walk, so elements after a refusal are skipped; the
        // partial path is dropped when the error is returned.
        if (refusal) return;
        switch (type) {
            case kMemeMoveTo:
                path.moveTo(points[0]);
                break;
            case kMemeLineTo:
                path.lineTo(points[0]);
                break;
            case kMemeClose:
                path.closeSubpath();
                break;
            case kMemeQuadTo: {
                const pf::Point c = points[0], e = points[1];
                if (curves == 0) {
                    // The first curve stops 5 % short of its end, on its end tangent.
                    a = c;
                    b = memePlus(c, memeTimes(0.95, memeMinus(e, c)));
                    path.quadCurveTo(c, b);
                } else if (curves == 1) {
                    // This point lies 5 % of the way from the first curve's original end to the
                    // second curve's control point, so the bevel ends on the second curve's start
                    // tangent. With first control (0, 0), end (100, 0) and second control (100,
                    // 100), b is (95, 0) and the line runs to (100, 5).
                    path.lineTo(memePlus(b, memeTimes(0.05, memeMinus(c, a))));
                    path.quadCurveTo(c, e);
                } else {
                    path.quadCurveTo(c, e);
                }
                ++curves;
                break;
            }
            case kMemeCurveTo:
            default:
                refusal = "The glyph is not a variation of the character 'A' in the Impact font: its outline has a "
                          "cubic curve";
        }
    });
    if (refusal) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, *refusal);
    // Index, font and baseline origin carry over, so the glyph keeps its place in the line and
    // only its outline differs.
    return MVVGGlyph(std::move(path), glyph.glyphIndex(), glyph.font(), glyph.baselineOrigin());
}

// Counts straight edges across all subpaths. The first fifteen are copied; the next two are taken
// as sides of a triangle that began at the last move, corner A, and that triangle is redrawn with
// A cut off.
pf::Result<MVVGGlyph> QVMemeText::aescGlyphTransform(const MVVGGlyph& glyph) {
    pf::Path path;
    int edges = 0;
    pf::Point a{}, b{};
    std::optional<std::string> refusal;
    MVCGPathInspectWithBlock(glyph.path(), [&](std::int32_t type, std::vector<pf::Point> points) {
        if (refusal) return;
        switch (type) {
            case kMemeMoveTo:
                // A move that comes after the first line is held back in a, because the cut
                // replaces that corner by a point that depends on the lines still to come.
                if (edges == 0)
                    path.moveTo(points[0]);
                else
                    a = points[0];
                break;
            case kMemeLineTo: {
                const pf::Point p = points[0];
                if (edges <= 14) {
                    path.lineTo(p);
                } else if (edges == 15) {
                    b = p;
                } else if (edges == 16) {
                    // The corner at A cut off at 5 % of both edges that meet there.
                    path.moveTo(memePlus(a, memeTimes(0.05, memeMinus(b, a))));
                    path.lineTo(b);
                    path.lineTo(p);
                    // The close that follows joins the two cut points. With A at (0, 0), b at
                    // (100, 0) and p at (0, 100), the subpath starts at (5, 0) and ends at (0, 5),
                    // so closing it draws the short edge across the corner.
                    path.lineTo(memePlus(a, memeTimes(0.05, memeMinus(p, a))));
                }
                ++edges;
                break;
            }
            case kMemeClose:
                path.closeSubpath();
                break;
            case kMemeQuadTo:
                refusal = "The glyph is not the \"Aesc\" of the Impact font: its outline has a quadratic curve";
                break;
            case kMemeCurveTo:
            default:
                refusal = "The glyph is not the \"Aesc\" of the Impact font: its outline has a cubic curve";
        }
    });
    if (refusal) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, *refusal);
    return MVVGGlyph(std::move(path), glyph.glyphIndex(), glyph.font(), glyph.baselineOrigin());
}

// --- Outline

double QVMemeText::maxStrokeWidth() const {
    return std::numeric_limits<double>::max();
}

const std::shared_ptr<pf::ShapeLayer>& QVMemeText::silhouetteLayer() {
    if (silhouetteLayer_) return silhouetteLayer_;
    auto layer = pf::ShapeLayer::make();
    qv_performWithoutAnimation([&] {
        layer->setAnchorPoint({0, 0});
        // Sharing the front layer's frame keeps the silhouette aligned with the glyphs above it.
        layer->setFrame(frontLayer()->frame());
        layer->setLineJoin(pf::LineJoin::Round);
        qv_setPathToUnionOfPathsInLayerTree(*layer, *frontLayer());
        rootLayer()->insertSublayerBelow(layer, frontLayer().get());
    });
    silhouetteLayer_ = std::move(layer);
    return silhouetteLayer_;
}

void QVMemeText::updateStrokeColorOfSilhouetteLayer() {
    const MVVector3 c = strokeColor();
    // The stroke colour has three components and no alpha, so the silhouette is made opaque.
    const pf::Color colour = mv_colorWithMVVector(MVVector4{c.x, c.y, c.z, 1});
    auto& layer = *silhouetteLayer();
    qv_performWithoutAnimation([&] {
        layer.setStrokeColor(colour);
        layer.setFillColor(colour);
    });
}

void QVMemeText::setStrokeColor(MVVector3 value) {
    // The base call has to come first: the silhouette update reads the colour back through
    // strokeColor() and would otherwise paint the previous one.
    QVVGText::setStrokeColor(value);
    updateStrokeColorOfSilhouetteLayer();
    invalidateCache();
}

void QVMemeText::setStrokeWidth(double value) {
    QVVGText::setStrokeWidth(value);
    auto& silhouette = *silhouetteLayer();
    auto* front = dynamic_cast<pf::ShapeLayer*>(frontLayer().get());
    // The front layer must be a shape layer, as its line width is set below.
    MVAssert(front, "self.frontLayer");
    qv_performWithoutAnimation([&] {
        // Done after the base call, so the front layer ends with no stroke whatever width that
        // call gave it.
        front->setLineWidth(0);
        silhouette.setLineWidth(value);
    });
    invalidateCache();
}

std::shared_ptr<QVVGObject> QVMemeText::copy() const {
    // Goes through the constructor and not memeWithText, since these lines already hold rewritten
    // glyphs and a second pass would cut them again. Stroke colour and width are set afterwards
    // because the constructor starts from the string's attributes. The quad is duplicated, so
    // moving one caption leaves the other in place; a null quad stays null.
    auto copied = std::make_shared<QVMemeText>(lines(), lineHeightFactor(), advancementFactor());
    copied->setImportModel(importModel());
    copied->setStrokeColor(strokeColor());
    copied->setStrokeWidth(strokeWidth());
    copied->setQuad(quad() ? quad()->copy() : nullptr);
    return copied;
}
