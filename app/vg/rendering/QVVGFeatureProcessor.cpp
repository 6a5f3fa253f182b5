/*
 * Answers the appearance values of the active vector object on its behalf. Each read looks the
 * object up anew, casts it to the interface that owns the value and forwards the call, or gives a
 * fixed fallback when there is no such object. A write takes the same path inside changeValue
 * under the key that describe registers, and may then ask for a redraw. Nothing of the values is
 * cached here; the IsSet flags are the exception, being written to the processor's own fields and
 * not to the object.
 */
#include "app/vg/rendering/QVVGFeatureProcessor.h"

#include <cmath>

#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"

// Null in two cases: no object is active, or the active one does not implement the interface, as
// when a text value is asked of an object that is no text. Callers treat both alike. The pointer
// owns nothing and depends on the active object staying alive, so it is fetched for each call and
// not kept.
template <class Provider>
Provider* QVVGFeatureProcessor::activeProvider() const {
    const auto object = activeVGObject();
    return object ? dynamic_cast<Provider*>(object.get()) : nullptr;
}

// Called after the value has been written, so that whatever is drawn next reads the new one. An
// object with no complexity, or one that is not complex, returns early and neither request is
// made.
void QVVGFeatureProcessor::redrawAfterWrite(Redraw redraw) {
    const auto object = activeVGObject();
    if (!object || !object->complexity() || *object->complexity() != QVVGObjectComplexity(QVVGObjectComplexityComplex))
        return;
    // The two requests exclude each other: a write names one kind, and Redraw::none passes through
    // both tests without effect.
    if (redraw == Redraw::noPreview) setNoPreviewRendering(true);
    if (redraw == Redraw::activeObject) setNeedsRerendingActiveObject();
}

// Forwarded to the provider of the value, or answered by the fallbacks.
#define QV_VG_FEATURE_VALUE(Type, name, Name, Provider, fallback, fallbackMin, fallbackMax, fallbackDefault, redraw) \
    Type QVVGFeatureProcessor::name() const {                                                                        \
        const auto* provider = activeProvider<Provider>();                                                           \
        return provider ? provider->name() : Type(fallback);                                                         \
    }                                                                                                                \
    void QVVGFeatureProcessor::set##Name(Type value) {                                                               \
        auto* provider = activeProvider<Provider>();                                                                 \
        if (!provider) return;                                                                                       \
        changeValue(#name, [&] { provider->set##Name(value); });                                                     \
        redrawAfterWrite(redraw);                                                                                    \
    }                                                                                                                \
    void QVVGFeatureProcessor::set##Name##IsSet(bool isSet) {                                                        \
        changeValue("__" #name "Set", [&] { name##Set_ = isSet; });                                                  \
    }                                                                                                                \
    Type QVVGFeatureProcessor::min##Name() const {                                                                   \
        const auto* provider = activeProvider<Provider>();                                                           \
        return provider ? provider->min##Name() : Type(fallbackMin);                                                 \
    }                                                                                                                \
    Type QVVGFeatureProcessor::max##Name() const {                                                                   \
        const auto* provider = activeProvider<Provider>();                                                           \
        return provider ? provider->max##Name() : Type(fallbackMax);                                                 \
    }                                                                                                                \
    Type QVVGFeatureProcessor::default##Name() const {                                                               \
        const auto* provider = activeProvider<Provider>();                                                           \
        return provider ? provider->default##Name() : Type(fallbackDefault);                                         \
    }

// The outer parentheses are needed: braces do not shield commas from the preprocessor, and a bare
// MVVector3{0, 0, 0} would reach the macro as three arguments.
#define QV_BLACK (MVVector3{0, 0, 0})
#define QV_WHITE (MVVector3{1, 1, 1})
// After the provider come the fallback value, minimum, maximum and default, then the redraw a
// write asks for. With no active object shadowOffsetX therefore reads 10 in a range of -10 to 10,
// and writing it does nothing, not even a change notice. The provider column decides who can
// answer: the text interface serves fillColorOpacity and the two spacing factors, so they read 1,
// 0 and 0 while another kind of object is active. Opacity alone in this table asks for no redraw.
QV_VG_FEATURE_VALUE(double, shadowOffsetX, ShadowOffsetX, QVVGObjectPropertiesProvider, 10, -10, 10, 10, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, shadowOffsetY, ShadowOffsetY, QVVGObjectPropertiesProvider, 10, -10, 10, 10, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, shadowBlurRadius, ShadowBlurRadius, QVVGObjectPropertiesProvider, 5, 0, 10, 5,
                    Redraw::noPreview)
QV_VG_FEATURE_VALUE(MVVector3, shadowColor, ShadowColor, QVVGObjectPropertiesProvider, QV_BLACK, QV_BLACK, QV_WHITE,
                    QV_BLACK, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, shadowOpacity, ShadowOpacity, QVVGObjectPropertiesProvider, 0, 0, 1, 0, Redraw::noPreview)
QV_VG_FEATURE_VALUE(MVVector3, fillColor, FillColor, QVVGObjectPropertiesProvider, QV_WHITE, QV_BLACK, QV_WHITE,
                    QV_WHITE, Redraw::activeObject)
QV_VG_FEATURE_VALUE(MVVector3, strokeColor, StrokeColor, QVVGObjectPropertiesProvider, QV_BLACK, QV_BLACK, QV_WHITE,
                    QV_BLACK, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, strokeWidth, StrokeWidth, QVVGObjectPropertiesProvider, 0, 0, 5, 0, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, opacity, Opacity, QVVGObjectPropertiesProvider, 1, 0, 1, 1, Redraw::none)
QV_VG_FEATURE_VALUE(double, strokeOpacity, StrokeOpacity, QVVGShapePropertiesProvider, 1, 0, 1, 1, Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, fillColorOpacity, FillColorOpacity, QVVGTextPropertiesProvider, 1, 0, 1, 1,
                    Redraw::activeObject)
QV_VG_FEATURE_VALUE(double, advancementFactor, AdvancementFactor, QVVGTextPropertiesProvider, 0, -0.2, 1, 0,
                    Redraw::noPreview)
QV_VG_FEATURE_VALUE(double, lineHeightFactor, LineHeightFactor, QVVGTextPropertiesProvider, 0, -0.5, 1, 0,
                    Redraw::noPreview)
#undef QV_BLACK
#undef QV_WHITE
#undef QV_VG_FEATURE_VALUE

const QVVGObjectBlendMode& QVVGFeatureProcessor::blendMode() const {
    // Static because the method returns a reference, which must outlive the call when no object
    // can supply one.
    static const QVVGObjectBlendMode normal(QVVGObjectBlendModeNormal);
    const auto* provider = activeProvider<QVVGObjectPropertiesProvider>();
    return provider ? provider->blendMode() : normal;
}

// Like opacity, a new blend mode is written without asking for the object to be drawn again.
// Without an active provider the call is dropped before changeValue.
void QVVGFeatureProcessor::setBlendMode(QVVGObjectBlendMode blendMode) {
    auto* provider = activeProvider<QVVGObjectPropertiesProvider>();
    if (!provider) return;
    changeValue("blendMode", [&] { provider->setBlendMode(blendMode); });
}

// Any active object that is not a text gives the fallback 1, just as no object does.
long QVVGFeatureProcessor::textAlignment() const {
    const auto* provider = activeProvider<QVVGTextPropertiesProvider>();
    return provider ? provider->textAlignment() : 1;
}

void QVVGFeatureProcessor::setTextAlignment(long alignment) {
    auto* provider = activeProvider<QVVGTextPropertiesProvider>();
    if (!provider) return;
    changeValue("textAlignment", [&] { provider->setTextAlignment(alignment); });
    // Stands outside the changeValue block, so the alignment is already stored when the redraw is
    // requested.
    redrawAfterWrite(Redraw::activeObject);
}

namespace {

// Cuts towards zero and does not round: 0.256 gives 25 and -0.256 gives -25. Going through an
// integer also means that small negative values such as -0.004 show as 0, without a minus sign. No
// percent sign is added.
std::string qvPercentText(double value) {
    return std::to_string(static_cast<long long>(std::trunc(value * 100)));
}

}  // namespace

// Reads through the forwarding getter, so it gives 0 when no text is active. The fallback range of
// -0.2 to 1 would show as -20 to 100.
std::string QVVGFeatureProcessor::presentableAdvancementFactor() const {
    return qvPercentText(advancementFactor());
}

// The same for line spacing, whose fallback range of -0.5 to 1 would show as -50 to 100.
std::string QVVGFeatureProcessor::presentableLineHeightFactor() const {
    return qvPercentText(lineHeightFactor());
}

// Null without an active object. A text gets a freshly made model on each call, so two results for
// the same text are different objects and cannot be compared by pointer.
std::shared_ptr<QVVGObjectImportModel> QVVGFeatureProcessor::importModelOfActiveObject() const {
    const auto object = activeVGObject();
    if (!object) return nullptr;
    const auto text = std::dynamic_pointer_cast<QVVGTextImportModel>(object->importModel());
    // The cast fails for models of other kinds and for a null one; both are handed on just as the
    // object gives them.
    if (!text) return object->importModel();
    // Only the identifier and the two default spacings are carried over from the text's model. The
    // second argument is left empty and the last is fixed at 1, whatever the object's own model
    // holds.
    return std::make_shared<QVVGTextImportModel>(text->identifier(), std::nullopt, text->defaultCharacterSpacing(),
                                                 text->defaultLineSpacing(), 1);
}

// Registers the names by which values are read, written and observed. They have to match the
// strings given to changeValue above, or a change would be announced under a key nobody can look
// up.
void QVVGFeatureProcessor::describe(pf::ClassDescription<QVVGFeatureProcessor>& d) {
// One use registers five keys. For opacity they are opacity, __opacitySet, minOpacity, maxOpacity
// and defaultOpacity; the last three have no setter.
#define QV_VG_FEATURE_KEYS(name, Name)                                                        \
    d.property(#name, &QVVGFeatureProcessor::name, &QVVGFeatureProcessor::set##Name)          \
        .property("__" #name "Set", &QVVGFeatureProcessor::name##IsSet,                       \
                  &QVVGFeatureProcessor::set##Name##IsSet)                                    \
        .property("min" #Name, &QVVGFeatureProcessor::min##Name)                              \
        .property("max" #Name, &QVVGFeatureProcessor::max##Name)                              \
        .property("default" #Name, &QVVGFeatureProcessor::default##Name);
    // The same thirteen values as in the table of forwarding methods. A value added there also
    // needs a line here, and an entry among the dependent keys below if its observers are to hear
    // of a new active object.
    QV_VG_FEATURE_KEYS(shadowOffsetX, ShadowOffsetX)
    QV_VG_FEATURE_KEYS(shadowOffsetY, ShadowOffsetY)
    QV_VG_FEATURE_KEYS(shadowBlurRadius, ShadowBlurRadius)
    QV_VG_FEATURE_KEYS(shadowColor, ShadowColor)
    QV_VG_FEATURE_KEYS(shadowOpacity, ShadowOpacity)
    QV_VG_FEATURE_KEYS(fillColor, FillColor)
    QV_VG_FEATURE_KEYS(strokeColor, StrokeColor)
    QV_VG_FEATURE_KEYS(strokeWidth, StrokeWidth)
    QV_VG_FEATURE_KEYS(opacity, Opacity)
    QV_VG_FEATURE_KEYS(strokeOpacity, StrokeOpacity)
    QV_VG_FEATURE_KEYS(fillColorOpacity, FillColorOpacity)
    QV_VG_FEATURE_KEYS(advancementFactor, AdvancementFactor)
    QV_VG_FEATURE_KEYS(lineHeightFactor, LineHeightFactor)
#undef QV_VG_FEATURE_KEYS
    d.property("blendMode", &QVVGFeatureProcessor::blendMode, &QVVGFeatureProcessor::setBlendMode)
        .property("defaultBlendMode", &QVVGFeatureProcessor::defaultBlendMode)
        .property("textAlignment", &QVVGFeatureProcessor::textAlignment, &QVVGFeatureProcessor::setTextAlignment)
        .property("defaultTextAlignment", &QVVGFeatureProcessor::defaultTextAlignment)
        .property("presentableAdvancementFactor", &QVVGFeatureProcessor::presentableAdvancementFactor)
        .property("presentableLineHeightFactor", &QVVGFeatureProcessor::presentableLineHeightFactor)
        .property("importModelOfActiveObject", &QVVGFeatureProcessor::importModelOfActiveObject)
        .property("defaultImportModelOfActiveObject", &QVVGFeatureProcessor::defaultImportModelOfActiveObject);
    // The sliders' labels ask for their texts by name: the spacing ranges are not symmetric, so
    // the framework's default percentage does not apply to them.
    d.handler("presentableAdvancementFactor", [](QVVGFeatureProcessor& p) { return p.presentableAdvancementFactor(); });
    d.handler("presentableLineHeightFactor", [](QVVGFeatureProcessor& p) { return p.presentableLineHeightFactor(); });
    const char* const activeObject = "activeVGObject";
    // These values are read from the active object, so switching to another object changes them
    // without any setter being called. The dependency tells their observers to read again.
    for (const char* key : {"importModelOfActiveObject", "shadowOffsetX", "shadowOffsetY", "shadowBlurRadius",
                            "fillColor", "blendMode", "opacity", "strokeOpacity", "fillColorOpacity",
                            "advancementFactor", "lineHeightFactor", "textAlignment", "font"})
        d.dependentKey(key, {activeObject});
    d.dependentKey("shadowColor", {activeObject});
    // Depends on the colour as well, so setting shadowColor also counts as a change of
    // shadowOpacity, even when only the colour was written through this processor.
    d.dependentKey("shadowOpacity", {activeObject, "shadowColor"});
    d.dependentKey("strokeColor", {activeObject});
    // The stroke follows the same pattern: a new strokeColor also makes observers of strokeWidth
    // read it again.
    d.dependentKey("strokeWidth", {activeObject, "strokeColor"});
}
