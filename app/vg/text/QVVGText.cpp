/*
 * Turns typeset lines into one shape layer fitted to the unit square and keeps that layer, the
 * quad and the stored values in step when appearance, spacing or alignment changes.
 * shapeLayerFromLines does the composing; its result either becomes the base object's front layer
 * at construction or hands its content to the existing front layer through takeShapeOfLayer. Fill
 * and stroke setters store first and then rewrite the front layer from the stored values. Spacing
 * setters refit the quad before they store, so a refused refit changes nothing. Copies share the
 * constant lines and store the source's values without composing again.
 */
#include "app/vg/text/QVVGText.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <algorithm>
#include <mutex>
#include <vector>

#include "MVEngine/vg/MVVGTypesetter.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVColorVector.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/text/QVTypeFeaturesText.h"
#include "platform/ui/render/ShapeLayer.h"

namespace {

pf::Color vgTextColor(MVVector3 rgb, double alpha) {
    return mv_colorWithMVVector(MVVector4{rgb.x, rgb.y, rgb.z, static_cast<float>(alpha)});
}

MVVector3 vgTextRGB(const pf::Color& color) {
    const MVVector4 v = mv_mvVector(color);
    return {v.x, v.y, v.z};
}

// --- ICU regular expressions, compiled once per process; matching state is per thread.

std::u16string vgTextUTF16(const std::string& utf8) {
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so the byte count bounds the result,
    // and one more unit leaves room for the terminating zero. "é" is two bytes: the buffer starts
    // at three units and is cut to one below.
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Stored texts are outside data: a malformed sequence counts as one replacement character.
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    MVAssert(U_SUCCESS(status), "u_strFromUTF8WithSub: %s", u_errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

struct VGTextPattern {
    const char16_t* source;
    uint32_t flags;
};

// NSRegularExpressionCaseInsensitive (1) is ICU's UREGEX_CASE_INSENSITIVE, and
// NSRegularExpressionAnchorsMatchLines (16) its UREGEX_MULTILINE.
constexpr VGTextPattern kVGWhitespace{u"[\\s]", UREGEX_CASE_INSENSITIVE};
// Matches a line with at least two non-whitespace characters. The whitespace between them is
// optional, so "ab" satisfies the two repetitions just as "a b" does: "ab\nc" gives one match,
// "a\nb" none.
constexpr VGTextPattern kVGTwoCharacterLine{u"^([\\t\\f\\r\\p{Z}]*[\\S]+){2,}?[\\t\\f\\r\\p{Z}]*$",
                                            UREGEX_CASE_INSENSITIVE | UREGEX_MULTILINE};
// Matches a line with at least one non-whitespace character: "a b\n\nc" gives two matches, "\n a
// \n" gives one.
constexpr VGTextPattern kVGVisibleLine{u"^([\\t\\f\\r\\p{Z}]*[\\S]+)+[\\t\\f\\r\\p{Z}]*$",
                                       UREGEX_CASE_INSENSITIVE | UREGEX_MULTILINE};

struct VGRegexCloser {
    void operator()(URegularExpression* r) const { uregex_close(r); }
};
using VGRegex = std::unique_ptr<URegularExpression, VGRegexCloser>;

std::size_t vgNumberOfMatches(const VGTextPattern& pattern, const std::u16string& text) {
    // Each call compiles its own pattern and closes it when it returns: a compiled pattern matches
    // on one thread at a time, and worker threads may outlive anything kept per thread.
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    URegularExpression* regex =
        uregex_open(reinterpret_cast<const UChar*>(pattern.source), -1, pattern.flags, &where, &status);
    MVAssert(U_SUCCESS(status), "The pattern does not compile: %s", u_errorName(status));
    const VGRegex owned(regex);
    // ICU refers to this buffer instead of copying it, so the text must stay alive and unchanged
    // until the matching is over. The caller's reference outlives the regex, which is closed on
    // return.
    uregex_setText(regex, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
    // With anchoring bounds off, ^ and $ are judged by the text itself and not by the edges of the
    // search region.
    uregex_useAnchoringBounds(regex, false, &status);
    std::size_t count = 0;
    while (uregex_findNext(regex, &status) && U_SUCCESS(status)) ++count;
    // The loop ends on an error as well as after the last match; this check tells the two apart,
    // so that a partial count is not returned as the result.
    MVAssert(U_SUCCESS(status), "uregex_findNext: %s", u_errorName(status));
    return count;
}

// Lets the constructors check the pointer inside the base initializer, where it is dereferenced
// before any constructor body runs.
const MVVGLines& vgRequiredLines(const std::shared_ptr<const MVVGLines>& lines) {
    MVParameterAssert(lines, "lines");
    return *lines;
}

bool vgIsLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// --- Creation

QVVGText::QVVGText(std::shared_ptr<const MVVGLines> lines, double leadingFactor, double trackingFactor)
    : QVVGObject(shapeLayerFromLines(vgRequiredLines(lines), leadingFactor, trackingFactor)) {
    // The base initializer has only read through the parameter, so it can still be moved from
    // here.
    lines_ = std::move(lines);
    // An empty string has no attributes at position 0 to read, so appearance, factors and
    // alignment stay at their defaults.
    if (!lines_->attributedString().empty()) {
        initializeAppearanceValues();
        // Stored directly, because the public setters would compose the shape a second time; the
        // layer built above already carries both factors.
        _verifyAndSetLineHeightFactor(leadingFactor);
        _verifyAndSetAdvancementFactor(trackingFactor);
        textAlignment_ = static_cast<long>(lines_->attributedString().attributesAt(0).paragraphStyle.alignment);
    }
    // The composed layer brings only path, frame and pictures. Its colours and line width follow
    // here, once the stored values are final.
    updateFillColorOfFrontLayer();
    applyStrokeToFrontLayer();
}

QVVGText::QVVGText(DeferredAppearance, std::shared_ptr<const MVVGLines> lines, double leadingFactor,
                   double trackingFactor)
    : QVVGObject(shapeLayerFromLines(vgRequiredLines(lines), leadingFactor, trackingFactor)) {
    lines_ = std::move(lines);
    if (!lines_->attributedString().empty()) {
        _verifyAndSetLineHeightFactor(leadingFactor);
        _verifyAndSetAdvancementFactor(trackingFactor);
        textAlignment_ = static_cast<long>(lines_->attributedString().attributesAt(0).paragraphStyle.alignment);
    }
    // Unlike the public constructor, this one writes no stroke to the front layer, as the kind has
    // yet to read its appearance.
    updateFillColorOfFrontLayer();
}

// Composes nothing, since the layer already has its path. Factors, fill opacity and alignment
// start at their defaults until copy() stores the source's values.
QVVGText::QVVGText(std::shared_ptr<pf::Layer> layer, std::shared_ptr<const MVVGLines> lines)
    : QVVGObject(std::move(layer)), lines_(std::move(lines)) {}

namespace {

pf::AttributedString vgTextStringOfImportModel(const QVVGTextImportModel& importModel) {
    pf::TextAttributes attributes = QVVGText::defaultAttributes();
    // The size sets no visible size, because shapeLayerFromLines scales the outlines to the unit
    // square whatever their extent.
    attributes.font = pf::Font::withName(importModel.identifier(), 1);
    // The cast itself checks nothing; textFromStoredImportModel validates the alignment before it
    // calls this.
    attributes.paragraphStyle.alignment = static_cast<pf::TextAlignment>(importModel.defaultTextAlignment());
    // Only a missing text is replaced by the default one. A text that is present but empty stays
    // empty and ends up with the pathless layer.
    std::string characters = importModel.text() ? *importModel.text() : qv_typeFeaturesDefaultText();
    return QVVGText::attributedStringWithDefaultValues(pf::AttributedString(std::move(characters), attributes));
}

}  // namespace

// Font and alignment are checked first because both go into the string to be typeset. The spacings
// can only be checked on an existing text, so they follow the typesetting.
pf::Result<std::shared_ptr<QVVGText>> QVVGText::textFromStoredImportModel(
    const std::shared_ptr<QVVGTextImportModel>& importModel) {
    MVParameterAssert(importModel, "importModel");
    if (!QVVGTextImportModel::fontExists(importModel->identifier()))
        return qv_errorWithCode(1, "No existing font with the given name: " + importModel->identifier());
    if (auto status = validateTextAlignment(importModel->defaultTextAlignment()); !status)
        return qv_errorWithCode(
            1, "A text's import model has the alignment " + std::to_string(importModel->defaultTextAlignment()) + ".");
    auto lines = std::make_shared<const MVVGLines>(
        MVVGTypesetter::linesFromAttributedString(vgTextStringOfImportModel(*importModel)));
    // The ranges are the text's own: a text without spacing answers whether it takes the stored
    // spacing before a text is made with it.
    const auto probe = std::make_shared<QVVGText>(lines, 0, 0);
    for (const auto& [key, value] :
         {std::pair<const char*, double>{"advancementFactor", importModel->defaultCharacterSpacing()},
          std::pair<const char*, double>{"lineHeightFactor", importModel->defaultLineSpacing()}})
        if (auto status = probe->validateValueForKey(pf::Value(value), key); !status)
            return qv_errorWithCode(1, "A text's import model has the " + std::string(key) + " " +
                                           std::to_string(value) + " out of its range.");
    // The constructor takes leading before tracking, so line spacing comes first and character
    // spacing second. Both are doubles, and the compiler would accept them swapped.
    auto text = std::make_shared<QVVGText>(std::move(lines), importModel->defaultLineSpacing(),
                                           importModel->defaultCharacterSpacing());
    text->setImportModel(importModel);
    return text;
}

// Checks only that the model is present. When there are characters, a spacing out of range meets
// the constructor's assertion instead of coming back as an error.
std::shared_ptr<QVVGText> QVVGText::textWithImportModel(const std::shared_ptr<QVVGTextImportModel>& importModel) {
    MVParameterAssert(importModel, "importModel");
    pf::TextAttributes attributes = defaultAttributes();
    attributes.font = pf::Font::withName(importModel->identifier(), 1);
    attributes.paragraphStyle.alignment = static_cast<pf::TextAlignment>(importModel->defaultTextAlignment());
    std::string characters = importModel->text() ? *importModel->text() : qv_typeFeaturesDefaultText();
    const pf::AttributedString string =
        attributedStringWithDefaultValues(pf::AttributedString(std::move(characters), attributes));
    auto lines = std::make_shared<const MVVGLines>(MVVGTypesetter::linesFromAttributedString(string));
    auto text = std::make_shared<QVVGText>(std::move(lines), importModel->defaultLineSpacing(),
                                           importModel->defaultCharacterSpacing());
    // defaultTextAlignment() reads the alignment from this model and asserts when the text has
    // none.
    text->setImportModel(importModel);
    return text;
}

const pf::TextAttributes& QVVGText::defaultAttributes() {
    // Initialised on the first call, which the language guarantees to happen once even when
    // several threads arrive together.
    static const pf::TextAttributes attributes = [] {
        pf::TextAttributes a;
        a.font = pf::Font::withName("Arial", 10);
        a.color = pf::Color::white();
        a.strokeWidth = 0;
        a.strokeColor = pf::Color::black();
        a.ligatures = false;
        // The default shadow is present but fully transparent: initializeAppearanceValues() finds
        // the value it asserts and reads an opacity of 0 from it.
        a.shadow = pf::TextShadow{pf::Color::clear(), pf::Size{10, 10}, 5};
        a.paragraphStyle.alignment = pf::TextAlignment::Left;
        return a;
    }();
    return attributes;
}

pf::AttributedString QVVGText::attributedStringWithDefaultValues(const pf::AttributedString& string) {
    if (string.empty()) return string;
    // What is missing is judged at the first character and applied to every run. If the first run
    // has no stroke width, a width in a later run is overwritten; if it has one, a later run
    // without one stays without. The reference points into the argument, so rewriting the copy
    // cannot disturb it.
    const pf::TextAttributes& first = string.attributesAt(0);
    const pf::TextAttributes& defaults = defaultAttributes();
    pf::AttributedString completed = string;
    const std::vector<pf::AttributedString::Run> runs = string.runs();
    for (const auto& run : runs) {
        pf::TextAttributes a = run.attributes;
        if (!first.strokeWidth) a.strokeWidth = defaults.strokeWidth;
        if (!first.strokeColor) a.strokeColor = defaults.strokeColor;
        if (!first.shadow) a.shadow = defaults.shadow;
        completed.setAttributes(run.start, run.length, a);
    }
    return completed;
}

// Takes the whole appearance from the first character. The fill and stroke calls name the base
// class to bypass this class's overrides, which would rewrite the front layer for each value; the
// layer is left to the caller.
void QVVGText::initializeAppearanceValues() {
    const pf::TextAttributes& a = lines_->attributedString().attributesAt(0);
    MVAssert(a.shadow.has_value(), "shadow");
    MVAssert(a.strokeColor.has_value(), "strokeColor");
    MVAssert(a.strokeWidth.has_value(), "strokeWidth");
    const MVVector4 shadow = mv_mvVector(a.shadow->color);
    setShadowColor(MVVector3{shadow.x, shadow.y, shadow.z});
    setShadowOpacity(shadow.w);
    setShadowOffsetX(a.shadow->offset.width);
    setShadowOffsetY(a.shadow->offset.height);
    setShadowBlurRadius(a.shadow->blurRadius);
    // Colour and opacity are stored apart: a fill of (1, 0, 0, 0.5) becomes the colour (1, 0, 0)
    // and the opacity 0.5.
    const MVVector4 fill = mv_mvVector(a.color);
    QVVGObject::setFillColor(MVVector3{fill.x, fill.y, fill.z});
    _verifyAndSetFillColorOpacity(fill.w);
    // The stroke's alpha is dropped here; text() and applyStrokeToFrontLayer() both write it as 1.
    QVVGObject::setStrokeColor(vgTextRGB(*a.strokeColor));
    // text() narrows the width to float as well, so a width it has written reads back as the same
    // value.
    QVVGObject::setStrokeWidth(static_cast<float>(*a.strokeWidth));
}

pf::AttributedString QVVGText::text() const {
    pf::AttributedString string = lines_->attributedString();
    // The runs are copied before the loop because setAttributes changes the string they describe.
    // That string is itself a copy, so the shared lines keep their attributes.
    const std::vector<pf::AttributedString::Run> runs = string.runs();
    for (const auto& run : runs) {
        pf::TextAttributes a = run.attributes;
        a.shadow = pf::TextShadow{vgTextColor(shadowColor(), shadowOpacity()),
                                  pf::Size{shadowOffsetX(), shadowOffsetY()}, shadowBlurRadius()};
        a.color = vgTextColor(fillColor(), fillColorOpacity());
        a.strokeColor = vgTextColor(strokeColor(), 1);
        a.strokeWidth = static_cast<float>(strokeWidth());
        string.setAttributes(run.start, run.length, a);
    }
    return string;
}

// --- Layers

std::shared_ptr<pf::ShapeLayer> QVVGText::pathlessShapeLayer() {
    auto layer = pf::ShapeLayer::make();
    // The 1 by 1 frame gives the spacing setters an aspect ratio of 1 when they divide its width
    // by its height.
    qv_performWithoutAnimation([&] { layer->setFrame(pf::Rect::make(0, 0, 1, 1)); });
    return layer;
}

std::shared_ptr<pf::ShapeLayer> QVVGText::shapeLayerFromLines(const MVVGLines& lines, double leadingFactor,
                                                              double trackingFactor) {
    // Whitespace alone has no outline to fit, so it is answered before anything is composed.
    if (numberOfNonWhitespaceCharactersInString(lines.attributedString().string()) == 0) return pathlessShapeLayer();
    const MVVGComposition composition = lines.composedWithLeadingFactor(leadingFactor, trackingFactor);
    // The box the fitting below maps onto the unit square (control points and pictures
    // included), so that the frame's proportions are the fitted text's.
    const pf::Rect found = composition.bounds();
    // A null box becomes an empty one, which the next check turns away.
    const pf::Rect box = found.isNull() ? pf::Rect::make(0, 0, 0, 0) : found;
    const double w = box.width(), h = box.height();
    // The scale below divides by both sides, so zero, infinite and NaN sizes must stop here. The
    // comparison is negated because NaN fails every comparison: "<= 0" would let a NaN width pass.
    if (!(std::min(w, h) > 0) || !std::isfinite(w) || !std::isfinite(h)) return pathlessShapeLayer();
    // Moves the box's origin to zero, then scales each side to 1. For a box at (2, -3), 40 wide
    // and 10 high, the corner (42, 7) moves to (40, 10) and then to (1, 1).
    const pf::AffineTransform fit = pf::AffineTransform::makeTranslation(-box.origin.x, -box.origin.y)
                                        .concatenating(pf::AffineTransform::makeScale(1 / w, 1 / h))
                                        .concatenating(pf::AffineTransform::makeTranslation(0, 0));
    auto layer = pf::ShapeLayer::make();
    qv_performWithoutAnimation([&] {
        layer->setAnchorPoint({0, 0});
        layer->setPath(composition.path.transformed(fit));
        // The path fills the unit square, so only the frame still knows the proportions: the 40 by
        // 10 box gives a frame 1 wide and 0.25 high.
        layer->setFrame(pf::Rect::make(0, 0, 1, 1 / (w / h)));
        // Colour glyphs (emoji) are pictures over the outlines, in the same fitted coordinates.
        for (const MVVGPicture& picture : composition.pictures) {
            auto pictureLayer = pf::Layer::make();
            pictureLayer->setFrame(fit.applyToRect(picture.rect));
            pictureLayer->setContents(picture.image);
            layer->addSublayer(pictureLayer);
        }
    });
    return layer;
}

// Both composing constructors give the base a shape layer. The assertion catches a copied layer of
// another kind.
pf::ShapeLayer& QVVGText::frontShapeLayer() const {
    auto* layer = dynamic_cast<pf::ShapeLayer*>(frontLayer().get());
    MVAssert(layer, "self.frontLayer");
    return *layer;
}

void QVVGText::updateFillColorOfFrontLayer() {
    pf::ShapeLayer& layer = frontShapeLayer();
    // The opacity travels in the fill colour's alpha and not in the front layer's own opacity,
    // which would fade the stroke too.
    const pf::Color colour = vgTextColor(fillColor(), fillColorOpacity());
    qv_performWithoutAnimation([&] {
        layer.setFillColor(colour);
        // Emoji keep their colours and fade with the text.
        for (const auto& picture : layer.sublayers()) picture->setOpacity(fillColorOpacity());
    });
}

// The front layer stays in place and only its content is exchanged, so the fill and stroke already
// set on it remain in force.
void QVVGText::takeShapeOfLayer(const pf::ShapeLayer& layer, bool frame) {
    pf::ShapeLayer& front = frontShapeLayer();
    qv_performWithoutAnimation([&] {
        if (frame) front.setFrame(layer.frame());
        front.setPath(layer.path());
        // Walks a copy of the list, because removing a picture changes the list being walked.
        for (const auto& picture : std::vector<std::shared_ptr<pf::Layer>>(front.sublayers()))
            picture->removeFromSuperlayer();
        for (const auto& picture : std::vector<std::shared_ptr<pf::Layer>>(layer.sublayers())) {
            // Freshly composed pictures do not know the text's opacity yet, and the callers do not
            // run updateFillColorOfFrontLayer() afterwards.
            picture->setOpacity(fillColorOpacity());
            front.addSublayer(picture);
        }
    });
}

void QVVGText::applyStrokeToFrontLayer() {
    pf::ShapeLayer& layer = frontShapeLayer();
    const pf::Color colour = vgTextColor(strokeColor(), 1);
    const double width = strokeWidth();
    qv_performWithoutAnimation([&] {
        layer.setStrokeColor(colour);
        layer.setLineWidth(width);
    });
}

// --- Appearance

void QVVGText::setFillColor(MVVector3 value) {
    // The store comes first because updateFillColorOfFrontLayer() reads the colour back from the
    // object.
    QVVGObject::setFillColor(value);
    updateFillColorOfFrontLayer();
    invalidateCache();
}

void QVVGText::setFillColorOpacity(double value) {
    changeValue("fillColorOpacity", [&] { _verifyAndSetFillColorOpacity(value); });
    updateFillColorOfFrontLayer();
    invalidateCache();
}

void QVVGText::setStrokeColor(MVVector3 value) {
    QVVGObject::setStrokeColor(value);
    applyStrokeToFrontLayer();
    invalidateCache();
}

void QVVGText::setStrokeWidth(double value) {
    QVVGObject::setStrokeWidth(value);
    applyStrokeToFrontLayer();
    invalidateCache();
}

// --- Spacing and alignment

void QVVGText::setAdvancementFactor(double value) {
    setAdvancementFactorWithShapeRecomputation(value, true);
    invalidateCache();
}

void QVVGText::setAdvancementFactorWithShapeRecomputation(double value, bool shapeRecomputation) {
    // This path is for a layer that already shows the value, as in copy(); the quad and the path
    // are left alone.
    if (!shapeRecomputation) {
        changeValue("advancementFactor", [&] { _verifyAndSetAdvancementFactor(value); });
        return;
    }
    // An unsupported spacing is ignored without an error, even before its range is checked.
    if (!supportsCharacterSpacing()) return;
    _verifyAdvancementFactor(value);
    // Composed into a separate layer, so that returning at a refused refit leaves the path, the
    // frame and the stored factor untouched.
    auto layer = shapeLayerFromLines(*lines_, lineHeightFactor(), value);
    const pf::Rect frame = layer->frame();
    // The refit is the step that can still refuse, so it comes before the store and the exchange
    // of the shape.
    if (!updateQuadWithAspectRatio(frame.size.width / frame.size.height, true)) return;
    changeValue("advancementFactor", [&] { _verifyAndSetAdvancementFactor(value); });
    takeShapeOfLayer(*layer, true);
    invalidateCache();
}

void QVVGText::setLineHeightFactor(double value) {
    setLineHeightFactorWithShapeRecomputation(value, true);
    invalidateCache();
}

void QVVGText::setLineHeightFactorWithShapeRecomputation(double value, bool shapeRecomputation) {
    if (!shapeRecomputation) {
        changeValue("lineHeightFactor", [&] { _verifyAndSetLineHeightFactor(value); });
        return;
    }
    if (!supportsLineSpacing()) return;
    _verifyLineHeightFactor(value);
    // Only the leading is new; the tracking in force is passed along, since each composition
    // starts from the unspaced lines.
    auto layer = shapeLayerFromLines(*lines_, value, advancementFactor());
    const pf::Rect frame = layer->frame();
    // Here the quad's width is kept and its height follows the new ratio.
    if (!updateQuadWithAspectRatio(frame.size.width / frame.size.height, false)) return;
    changeValue("lineHeightFactor", [&] { _verifyAndSetLineHeightFactor(value); });
    takeShapeOfLayer(*layer, true);
    invalidateCache();
}

// The setter, the property validator and the check of stored models share this test, so all three
// accept the same values.
pf::Status QVVGText::validateTextAlignment(long alignment) {
    if (alignment < 0 || alignment > static_cast<long>(pf::TextAlignment::Natural))
        return pf::detail::boundsStatus(alignment < 0 ? "textAlignment >= 0" : "textAlignment <= 4");
    return {};
}

void QVVGText::setTextAlignment(long alignment) {
    setTextAlignmentWithShapeRecomputation(alignment, true);
}

void QVVGText::setTextAlignmentWithShapeRecomputation(long alignment, bool shapeRecomputation) {
    MVParameterAssert(validateTextAlignment(alignment).ok(), "textAlignment >= 0 && textAlignment <= 4");
    // The same alignment again would only typeset the string to the same result.
    if (alignment == textAlignment_) return;
    changeValue("textAlignment", [&] { textAlignment_ = alignment; });
    // An empty text has no paragraph style to change and keeps its empty shape.
    if (!shapeRecomputation || lines_->attributedString().empty()) return;
    pf::AttributedString string = lines_->attributedString();
    // The first character's paragraph style, with the new alignment, replaces the style of every
    // run, so paragraph styles that differ between runs become one.
    pf::ParagraphStyle style = string.attributesAt(0).paragraphStyle;
    style.alignment = static_cast<pf::TextAlignment>(alignment);
    const std::vector<pf::AttributedString::Run> runs = string.runs();
    for (const auto& run : runs) {
        pf::TextAttributes a = run.attributes;
        a.paragraphStyle = style;
        string.setAttributes(run.start, run.length, a);
    }
    // Alignment is part of the typeset string, so unlike a spacing it needs new lines and not just
    // a new composition.
    auto lines = std::make_shared<const MVVGLines>(MVVGTypesetter::linesFromAttributedString(string));
    auto layer = shapeLayerFromLines(*lines, lineHeightFactor(), advancementFactor());
    // The new path is fitted to the unit square again, but frame and quad stay, even if the
    // realigned text has other proportions.
    takeShapeOfLayer(*layer, false);
    // The lines are replaced and never edited, because copies of this text may hold the same
    // object.
    lines_ = std::move(lines);
    invalidateCache();
}

long QVVGText::defaultTextAlignment() const {
    auto model = std::dynamic_pointer_cast<QVVGTextImportModel>(importModel());
    MVAssert(model, "[self.importModel isKindOfClass:[QVVGTextImportModel class]]");
    return model->defaultTextAlignment();
}

bool QVVGText::updateQuadWithAspectRatio(double aspectRatio, bool preservingHeight) {
    // Without a quad there is nothing to refit, and answering true lets the spacing setters go on
    // to store their value.
    if (!quad()) return true;
    const double current = this->aspectRatio();
    // The factors are relative to the present quad, which counts as the unit square. Going from
    // ratio 2 to 4 with the height kept gives width 2 and height 1, a rectangle from x = -0.5 to
    // 1.5; with the width kept it gives height 0.5, from y = 0.25 to 0.75.
    const double width = preservingHeight ? aspectRatio / current : 1;
    const double height = preservingHeight ? 1 : current / aspectRatio;
    // A current ratio of zero or a NaN ratio ends here, as its factor is zero, infinite or NaN.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return false;
    const pf::Rect rect = pf::Rect::make(0.5 - width / 2, 0.5 - height / 2, width, height);
    auto refitted = MVQuad::quadFromRect(rect, quad());
    if (!refitted || refitted->isSelfIntersecting()) return false;
    setQuad(quad()->copyWithCorners(refitted->corners()));
    return true;
}

// --- Availability and string tests

bool QVVGText::supportsCharacterSpacing() const {
    return !hasAtMostOneCharacterPerLine(lines_->attributedString().string());
}

bool QVVGText::supportsLineSpacing() const {
    // The test is for exactly one visible line, so a text with none answers true here, while
    // supportsCharacterSpacing() answers false for it.
    return !containsExactlyOneNonWhiteSpaceLine(lines_->attributedString().string());
}

std::size_t QVVGText::numberOfNonWhitespaceCharactersInString(const std::string& string) {
    const std::u16string text = vgTextUTF16(string);
    // Each match is one whitespace character of one UTF-16 unit, so the match count can be taken
    // from the length: "a b\n" has 4 units and 2 matches, which leaves 2.
    return text.size() - vgNumberOfMatches(kVGWhitespace, text);
}

std::size_t QVVGText::numberOfLinesInString(const std::string& string) {
    const std::u16string text = vgTextUTF16(string);
    std::size_t count = 0, i = 0;
    while (i < text.size()) {
        while (i < text.size() && !vgIsLineTerminator(text[i])) ++i;
        // A carriage return followed by a line feed is one terminator. "a\r\nb\n" jumps from index
        // 1 to 3, then from 4 to 5, the end, and counts two lines; an empty string counts none.
        if (i < text.size()) i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        ++count;
    }
    return count;
}

bool QVVGText::hasAtMostOneCharacterPerLine(const std::string& string) {
    return vgNumberOfMatches(kVGTwoCharacterLine, vgTextUTF16(string)) == 0;
}

bool QVVGText::containsExactlyOneNonWhiteSpaceLine(const std::string& string) {
    return vgNumberOfMatches(kVGVisibleLine, vgTextUTF16(string)) == 1;
}

// --- Copies

std::shared_ptr<QVVGObject> QVVGText::makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const {
    // The constructor for copies is private, so std::make_shared could not reach it.
    return std::shared_ptr<QVVGText>(new QVVGText(std::move(layer), lines_));
}

std::shared_ptr<QVVGObject> QVVGText::copy() const {
    auto copied = QVVGObject::copy();
    auto* text = dynamic_cast<QVVGText*>(copied.get());
    MVAssert(text, "[copy isKindOfClass:[QVVGText class]]");
    // The base's setter is named to skip the override, which would rewrite the layer before the
    // opacity is copied.
    text->QVVGObject::setFillColor(fillColor());
    text->setLines(lines_);
    text->_verifyAndSetFillColorOpacity(fillColorOpacity());
    text->textAlignment_ = textAlignment_;
    // The copied layer already shows these spacings; recomputing would compose the path again and
    // refit a quad that already has the right proportions.
    text->setAdvancementFactorWithShapeRecomputation(advancementFactor(), false);
    text->setLineHeightFactorWithShapeRecomputation(lineHeightFactor(), false);
    // These two read the fill, opacity and stroke back from the copy, so they must follow the
    // stores above.
    text->updateFillColorOfFrontLayer();
    text->applyStrokeToFrontLayer();
    return copied;
}
