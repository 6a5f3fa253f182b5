#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "MVEngine/vg/MVVGLines.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/text/QVVGTextPropertiesProvider.h"
#include "platform/foundation/Result.h"

namespace pf {
class ShapeLayer;
}
class QVVGTextImportModel;

// A text in one font as a vector object: its attributed string is typeset into outlines
// (MVVGTypesetter), composed into one path with the text's character spacing (tracking, in ems),
// line spacing (leading, in line heights) and alignment, and shown as one shape layer fitted to
// the unit square whose frame carries the text's aspect ratio. Emoji are colour pictures, one
// sublayer of the shape layer each, fitted with the outlines; they keep their colours, take the
// fill's opacity and are neither filled nor stroked. A text without visible characters
// has a shape layer without path, 1 by 1.
//
// The characters, font and alignment live in the attributed string of the lines; the appearance
// is the object's own and is written into a copy of that string on demand (`text`), from which a
// new text reads it back. Changing a spacing recomposes the path from the same lines and refits
// the quad about its centre (keeping its height for character spacing, its width for line
// spacing); a refit that would make no valid quad leaves the value, the path and the quad as they
// were, and so does a spacing the text does not support. Changing the alignment typesets the
// string again and keeps the quad.
//
// Like every vector object it holds no lock: one thread at a time; texts that belong to no window
// may be made on a worker thread (the loader does).
class QVVGText : public QVVGObject, public QVVGTextPropertiesProvider, public QVVGTextPropertiesAvailability {
    PF_CLASS(QVVGText, QVVGObject)
public:
    // The lines must be present and the factors within their ranges (parameter assertions). A
    // non-empty string must carry a shadow, a stroke colour and a stroke width at its first
    // character (assertion); strings completed with the default attributes always do.
    QVVGText(std::shared_ptr<const MVVGLines> lines, double leadingFactor, double trackingFactor);

    // A new text of the model's font at size 1 with the model's characters (the type features'
    // default text when it has none), spacing and alignment, and the default appearance. The font
    // must exist (the import model's check).
    static std::shared_ptr<QVVGText> textWithImportModel(const std::shared_ptr<QVVGTextImportModel>& importModel);
    // The same for stored models, which are outside data: a font the machine lacks, spacing out of
    // the text's ranges or an unknown alignment is an error (the application's domain, code 1)
    // instead of an assertion.
    static pf::Result<std::shared_ptr<QVVGText>> textFromStoredImportModel(
        const std::shared_ptr<QVVGTextImportModel>& importModel);

    // Opacity of the text's fill (and of its emoji).
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, fillColorOpacity, FillColorOpacity, 0.0, 1.0, 1.0)
    // Character spacing (tracking), in ems: tighter below 0, looser above.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, advancementFactor, AdvancementFactor, -0.2, 1.0, 0.0)
    // Line spacing (leading), in line heights: tighter below 0, looser above.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, lineHeightFactor, LineHeightFactor, -0.5, 1.0, 0.0)

    // Without recomputation only the range check and the store (the initializer and copies).
    void setAdvancementFactorWithShapeRecomputation(double value, bool shapeRecomputation);
    void setLineHeightFactorWithShapeRecomputation(double value, bool shapeRecomputation);
    long textAlignment() const override { return textAlignment_; }
    // One of the platform's five alignments (parameter assertion otherwise).
    void setTextAlignment(long alignment) override;
    void setTextAlignmentWithShapeRecomputation(long alignment, bool shapeRecomputation);
    // The import model's (assertion when the import model is not a text's).
    long defaultTextAlignment() const override;

    void setFillColor(MVVector3 value) override;
    void setStrokeColor(MVVector3 value) override;
    void setStrokeWidth(double value) override;

    const std::shared_ptr<const MVVGLines>& lines() const { return lines_; }
    // Only stores.
    void setLines(std::shared_ptr<const MVVGLines> lines) { lines_ = std::move(lines); }
    // The lines' string with the appearance written over all of it.
    pf::AttributedString text() const;

    bool supportsCharacterSpacing() const override;
    bool supportsLineSpacing() const override;

    // Refits the quad to a new aspect ratio about its centre along its own axes; true without a
    // quad, false (nothing changed) when the refitted corners make no valid quad.
    bool updateQuadWithAspectRatio(double aspectRatio, bool preservingHeight);

    std::shared_ptr<QVVGObject> copy() const override;

    // --- Layers and strings

    static std::shared_ptr<pf::ShapeLayer> shapeLayerFromLines(const MVVGLines& lines, double leadingFactor,
                                                               double trackingFactor);
    static std::shared_ptr<pf::ShapeLayer> pathlessShapeLayer();
    // Font "Arial" at 10 points, white, no ligatures, stroke width 0 in black, a clear shadow with
    // offset (10, 10) and blur radius 5, left alignment.
    static const pf::TextAttributes& defaultAttributes();
    // The stroke and shadow the string lacks at its first character, set over all of it (the
    // platform's attributes always hold a font, colour and paragraph style). An empty string is
    // returned as it is.
    static pf::AttributedString attributedStringWithDefaultValues(const pf::AttributedString& string);

    // String tests on ICU regular expressions, compiled once per process. Lengths count UTF-16
    // units (a character outside the basic plane counts two); lines end at the platform's line
    // terminators, a final one starting no further line.
    static std::size_t numberOfNonWhitespaceCharactersInString(const std::string& string);
    static std::size_t numberOfLinesInString(const std::string& string);
    static bool hasAtMostOneCharacterPerLine(const std::string& string);
    static bool containsExactlyOneNonWhiteSpaceLine(const std::string& string);

protected:
    // For kinds whose appearance ranges differ from the base's (they are not in force while the
    // base is built): spacing and alignment as above, the appearance left at the object's defaults
    // for the kind to read from the lines with initializeAppearanceValues() once it is built.
    struct DeferredAppearance {};
    QVVGText(DeferredAppearance, std::shared_ptr<const MVVGLines> lines, double leadingFactor, double trackingFactor);

    std::shared_ptr<QVVGObject> makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const override;
    void updateFillColorOfFrontLayer();
    void initializeAppearanceValues();

private:
    // For copies: over a copied layer, with the source's lines.
    QVVGText(std::shared_ptr<pf::Layer> layer, std::shared_ptr<const MVVGLines> lines);
    pf::ShapeLayer& frontShapeLayer() const;
    // The layer's path and pictures (and its frame, when asked) become the front layer's.
    void takeShapeOfLayer(const pf::ShapeLayer& layer, bool frame);
    void applyStrokeToFrontLayer();

    std::shared_ptr<const MVVGLines> lines_;
    long textAlignment_ = 0;
    static pf::Status validateTextAlignment(long alignment);
    PF_DETAIL_MEMBER(textAlignment) {
        d.property("textAlignment", &pfSelf::textAlignment, &pfSelf::setTextAlignment)
            .template validator<long>("textAlignment",
                                      [](const pfSelf&, const long& v) { return validateTextAlignment(v); });
    }

public:
};
