/*
 * Turns stored brush models into working brushes and working brushes back into models. Building
 * runs from qv_brushFromModel through qv_brushWithRandom, which creates a brush of the model's
 * type, applies the model and leaves a copy of it on the brush as its source model. Applying is
 * split into a part that may fail (validateForBrush, loadTipsForBrush) and a part that only sets
 * values, and that order keeps a refused model from half-changing a brush. Reading in
 * modelFromBrush goes the other way and consults the source model for what the brush itself does
 * not tell.
 */
#include "app/features/brushes/models/QVBrushModel.h"

#include <cmath>
#include <limits>

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/models/QVBristleBrushModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVEffectsBrushModel.h"
#include "app/features/brushes/models/QVFadingBrushModel.h"
#include "app/features/brushes/models/QVHistoryBrushModel.h"
#include "app/features/brushes/models/QVResizingBrushModel.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"
#include "app/features/brushes/models/QVStitchesBrushModel.h"
#include "app/features/brushes/models/QVTextureBrushModel.h"
#include "app/features/brushes/touch/QVBrushTouchRadiusMapper.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/Injector.h"

namespace {

// Reads the vector as consecutive floats starting at x, so V must consist of floats and nothing
// else: an MVVector4 of 16 bytes gives four rounds. A single number among the components makes the
// answer false, which sends a partly filled vector on to validation instead of treating it as
// absent.
template <class V>
bool brushModelAllComponentsNaN(const V& v) {
    const float* c = &v.x;
    for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        if (!std::isnan(c[i])) return false;
    return true;
}

}  // namespace

// For fields whose name is the same in the model and the brush. The parent's entries are copied
// and stay in front, so inherited values are checked and applied before the added ones.
QVBrushPropertyMap qv_brushPropertyMapAdding(const QVBrushPropertyMap& parent, std::initializer_list<const char*> keys) {
    QVBrushPropertyMap map = parent;
    for (const char* key : keys) map.emplace_back(key, key);
    return map;
}

void QVBrushModel::describe(pf::ClassDescription<QVBrushModel>& d) {
    d.jsonTransformer("brushType", brushTypeJSONTransformer());
    d.jsonTransformer("splineType", splineTypeJSONTransformer());
    d.jsonTransformer("touchRadiusMapperType", touchRadiusMapperTypeJSONTransformer());
    d.jsonTransformer("intensity", intensityJSONTransformer());
    // Runs while JSON is being parsed, so that asking for a general brush model yields the
    // subclass that the brushType in the JSON calls for.
    d.jsonClassChooser([](const pf::Class& asked, const pf::Dictionary& json) {
        return classForParsingJSONDictionary(json, asked);
    });
}

void QVBrushModel::registerClasses() {
    pf::registerClasses<QVBrushModel, QVRoundBrushModel, QVEdgeAvoidingBrushModel, QVHistoryBrushModel,
                        QVResizingBrushModel, QVStitchesBrushModel, QVTextureBrushModel, QVSingleTextureBrushModel,
                        QVMultiTextureBrushModel, QVEffectsBrushModel, QVFadingBrushModel, QVBristleBrushModel,
                        QVBrushScatterEffectModel, QVBrushShapeDynamicsEffectModel, QVBrushColorDynamicsEffectModel>();
}

MVVector4 QVBrushModel::nullVector() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan, nan};
}

// The value's struct type is unknown here, so each vector size is tried in turn. Numbers, strings
// and other values match none of them and are not null vectors.
bool QVBrushModel::isNullVector(const pf::Value& value) {
    if (auto v = value.structValue<MVVector4>()) return brushModelAllComponentsNaN(*v);
    if (auto v = value.structValue<MVVector3>()) return brushModelAllComponentsNaN(*v);
    if (auto v = value.structValue<MVVector2>()) return brushModelAllComponentsNaN(*v);
    return false;
}

MVTransformers::Transformer QVBrushModel::brushTypeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVBrushType>();
}

MVTransformers::Transformer QVBrushModel::splineTypeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVBrushSplineType>();
}

MVTransformers::Transformer QVBrushModel::touchRadiusMapperTypeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVBrushTouchRadiusMapperType>();
}

MVTransformers::Transformer QVBrushModel::intensityJSONTransformer() {
    return MVTransformers::MVVector4Transformer();
}

// Holds just the values that can be copied by key. Spline type, touch radius mapper, intensity and
// the effects need a conversion or a different test for absence, and have their own steps in
// validateForBrush and applyToBrush.
const QVBrushPropertyMap& QVBrushModel::brushPropertyMap() {
    static const QVBrushPropertyMap map = {
        {"identifier", "identifier"},
        {"flow", "flow"},
        {"scale", "scale"},
        {"angle", "angle"},
        {"spacing", "spacing"},
        {"opacity", "opacity"},
        {"baseDiameter", "baseDiameter"},
        {"randomAnglePerStroke", "randomAnglePerStroke"},
        {"forceConsistentScaleDuringStroke", "forceConsistentScaleDuringStroke"},
    };
    return map;
}

pf::Result<const pf::Class*> QVBrushModel::classForParsingJSONDictionary(const pf::Dictionary& json,
                                                                         const pf::Class& asked) {
    const pf::Value* given = json.find(pf::Value("brushType"));
    // Without a brushType the class asked for is used as it is; the missing type is no error until
    // a brush is to be built from the model.
    if (!given || given->isNil() || given->isNull()) return &asked;
    auto type = brushTypeJSONTransformer()->transformedValue(*given);
    if (!type) return type.error();
    auto unboxed = type->structValue<QVBrushType>();
    if (!unboxed)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                                "The brushType " + given->description() + " of a " + asked.name() + " names no brush type");
    const pf::Class& cls = unboxed->modelClass();
    // Keeps a caller that asked for one kind from receiving another: if a QVBristleBrushModel is
    // asked for, a type whose model class is QVBrushModel is an error, while asking for
    // QVBrushModel accepts any model class derived from it.
    if (!cls.isSubclassOf(asked))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType, "A brush model of type " + *unboxed->name() + " is a " +
                                                            cls.name() + ", not a kind of " + asked.name());
    return &cls;
}

// --- Applying

pf::Error QVBrushModel::refusedValueError(const std::string& field, const std::string& reason) const {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                            "The " + objectClass().name() + " value of " + field + " cannot be used: " + reason);
}

pf::Status QVBrushModel::validateMappedValue(const MVBrush& brush, const std::string& key,
                                             const pf::Value& value) const {
    return brush.validateValueForKey(value, key);
}

// Relies on validateMappedValue having accepted the same key and value. If the two disagree about
// a key, bad input ends in this assertion instead of an error.
void QVBrushModel::applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const {
    auto status = brush.setValueForKey(value, key);
    MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
}

pf::Value QVBrushModel::mappedValueOfBrush(const MVBrush& brush, const std::string& key) const {
    auto value = brush.valueForKey(key);
    // A failed read becomes an empty value, which applyPropertiesOfBrush skips, so the model's
    // field stays as it was.
    return value ? *value : pf::Value();
}

pf::Status QVBrushModel::validateForBrush(const MVBrush& brush) const {
    for (const auto& [field, key] : propertyMap()) {
        auto value = valueForKey(field);
        if (!value) return value.error();
        // The same values must be skipped here as in applyPropertiesToBrush. A value skipped only
        // here would be set unchecked and could trip the assertion in applyMappedValue.
        if (value->isNil() || value->isNull() || isNullVector(*value)) continue;
        if (auto status = validateMappedValue(brush, key, *value); !status)
            return refusedValueError(field, status.error().localizedDescription());
    }
    // name() is empty for a number outside the enumeration, which a stored model can hold.
    if (splineType() && !splineType()->name()) return refusedValueError("splineType", "no such spline type");
    if (touchRadiusMapperType() && !touchRadiusMapperType()->name())
        return refusedValueError("touchRadiusMapperType", "no such touch radius mapper type");
    if (!brushModelAllComponentsNaN(intensity())) {
        if (auto status = brush.validateValueForKey(pf::Value::fromStruct(intensity()), "intensity"); !status)
            return refusedValueError("intensity", status.error().localizedDescription());
    }
    // The raw pointers are borrowed from the model, which keeps the effects alive during the loop.
    const std::pair<const char*, const QVBrushEffectModel*> effects[] = {
        {"scatterEffect", scatterEffect().get()},
        {"shapeDynamicsEffect", shapeDynamicsEffect().get()},
        {"colorDynamicsEffect", colorDynamicsEffect().get()},
    };
    // The effect's own message becomes the reason of the outer error, so the text names the brush
    // model's field first and then the value within the effect that was refused.
    for (const auto& [field, effect] : effects)
        if (effect)
            if (auto status = effect->validateForBrush(brush); !status)
                return refusedValueError(field, status.error().localizedDescription());
    return {};
}

// Loading happens before the brush is touched because it can fail; the result is handed to
// applyOwnValuesToBrush later. This version has nothing to load and succeeds with empty tips.
pf::Result<QVBrushTips> QVBrushModel::loadTipsForBrush(const MVBrush&) const {
    return QVBrushTips();
}

void QVBrushModel::applyPropertiesToBrush(MVBrush& brush) const {
    for (const auto& [field, key] : propertyMap()) {
        auto value = valueForKey(field);
        if (!value || value->isNil() || value->isNull() || isNullVector(*value)) continue;
        applyMappedValue(brush, key, *value);
    }
}

void QVBrushModel::applySplineFactoryToBrush(MVBrush& brush) const {
    if (!splineType()) return;
    // When the type yields no factory, the brush keeps the one it has.
    if (auto factory = splineType()->createInterpolationRoutineFactory()) brush.setSplineFactory(std::move(factory));
}

void QVBrushModel::applyTouchRadiusMapperToBrush(MVBrush& brush) const {
    if (!touchRadiusMapperType()) return;
    if (auto mapper = touchRadiusMapperType()->createMapper()) brush.setTouchRadiusMapper(std::move(mapper));
}

void QVBrushModel::applyIntensityToBrush(MVBrush& brush) const {
    if (!brushModelAllComponentsNaN(intensity())) brush.setIntensity(intensity());
}

void QVBrushModel::applyEffectsToBrush(MVBrush& brush) const {
    // The casts give the three pointers one common type, without which the element type of the
    // braced list could not be deduced.
    for (const QVBrushEffectModel* effect : {static_cast<const QVBrushEffectModel*>(scatterEffect().get()),
                                             static_cast<const QVBrushEffectModel*>(shapeDynamicsEffect().get()),
                                             static_cast<const QVBrushEffectModel*>(colorDynamicsEffect().get())}) {
        if (!effect) continue;
        // validateForBrush has already put each effect through the same checks against this brush,
        // hence an assertion and not a returned error.
        auto status = effect->applyToBrush(brush);
        MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
    }
}

void QVBrushModel::applyOwnValuesToBrush(MVBrush&, const QVBrushTips&) const {}

pf::Status QVBrushModel::applyToBrush(MVBrush& brush) const {
    // Both steps that can return an error stand before the first change, so a caller that gets an
    // error still has its brush as it was.
    if (auto status = validateForBrush(brush); !status) return status;
    auto tips = loadTipsForBrush(brush);
    if (!tips) return tips.error();
    // Everything was checked and loaded: from here on nothing fails.
    applyPropertiesToBrush(brush);
    applySplineFactoryToBrush(brush);
    applyTouchRadiusMapperToBrush(brush);
    applyIntensityToBrush(brush);
    applyEffectsToBrush(brush);
    // Comes last, so a subclass finds the common values already in place and what it sets is not
    // overwritten by the steps above.
    applyOwnValuesToBrush(brush, *tips);
    return {};
}

QVBrushType QVBrushModel::typeForChecking() const {
    if (brushType() && brushType()->name()) return *brushType();
    // The first type whose model class is this class or derives from it (a texture model: the
    // single-texture brush).
    for (const QVBrushType& type : QVBrushType::fields())
        if (type.modelClass().isSubclassOf(objectClass())) return type;
    return QVBrushType(QVBrushTypeSimple);
}

pf::Status QVBrushModel::didLoad() {
    // Must come before the class comparison, whose message dereferences name().
    if (brushType() && !brushType()->name()) return refusedValueError("brushType", "no such brush type");
    // The test runs the opposite way from the one in classForParsingJSONDictionary: here the
    // model's own class must be the type's model class or derive from it. It catches a type that
    // does not fit the class, however the model came to be loaded.
    if (brushType() && !objectClass().isSubclassOf(brushType()->modelClass()))
        return refusedValueError("brushType", "a " + objectClass().name() + " cannot describe a brush of type " +
                                                  *brushType()->name());
    // No real brush is at hand on loading, so the values are tried on one made for checking. They
    // are checked again in applyToBrush, because the brush given there may answer differently.
    if (auto status = validateForBrush(*QVBrushType::brushForCheckingValues(typeForChecking())); !status) return status;
    return validateResources();
}

// --- Reading

void QVBrushModel::applyPropertiesOfBrush(const MVBrush& brush, QVBrushModel& model) {
    // The reverse of applyPropertiesToBrush: the pairs are the same, but the value is read under
    // the brush's key and stored under the model's field. A value the model refuses is a
    // programming error.
    for (const auto& [field, key] : model.propertyMap()) {
        const pf::Value value = model.mappedValueOfBrush(brush, key);
        if (value.isNil() || value.isNull()) continue;
        auto status = model.setValueForKey(value, field);
        MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
    }
}

void QVBrushModel::setupModelWithBrush(const MVBrush&) {}

std::shared_ptr<QVBrushModel> QVBrushModel::modelFromBrush(const MVBrush& brush) {
    // The type is derived from the brush itself and not from its source model, and it decides
    // which subclass is made.
    const QVBrushType type = QVBrushType::typeOfBrush(brush);
    auto made = pf::Model::instantiate(type.modelClass());
    MVAssert(made.ok(), "A %s cannot be made.", type.modelClass().name().c_str());
    auto model = std::static_pointer_cast<QVBrushModel>(std::move(made).value());
    model->setBrushType(type);
    // The eraser flag is taken from the model the brush was built from. A brush without such a
    // model is described as no eraser.
    const auto initial = qv_initialModel(brush);
    model->setIsEraser(initial && initial->isEraser());
    applyPropertiesOfBrush(brush, *model);
    if (brush.splineFactory()) model->setSplineType(QVBrushSplineType::typeOfFactory(brush.splineFactory().get()));
    if (brush.touchRadiusMapper())
        model->setTouchRadiusMapperType(QVBrushTouchRadiusMapperType::typeOfMapper(brush.touchRadiusMapper().get()));
    model->setIntensity(brush.intensity());
    if (brush.scatterEffect())
        model->setScatterEffect(std::static_pointer_cast<QVBrushScatterEffectModel>(
            QVBrushEffectModel::modelFromBrushEffect(brush.scatterEffect())));
    if (brush.shapeDynamicsEffect())
        model->setShapeDynamicsEffect(std::static_pointer_cast<QVBrushShapeDynamicsEffectModel>(
            QVBrushEffectModel::modelFromBrushEffect(brush.shapeDynamicsEffect())));
    if (brush.colorDynamicsEffect()) {
        auto color = std::static_pointer_cast<QVBrushColorDynamicsEffectModel>(
            QVBrushEffectModel::modelFromBrushEffect(brush.colorDynamicsEffect()));
        // modelFromBrushEffect does not fill in the base colour, since the property map has no
        // entry for it. It is carried over from the source model; otherwise reading a brush back
        // would lose the setting.
        if (initial && initial->colorDynamicsEffect()) color->setBaseColor(initial->colorDynamicsEffect()->baseColor());
        model->setColorDynamicsEffect(std::move(color));
    }
    // Runs after the common fields are filled in, so a subclass can add its own values or replace
    // common ones.
    model->setupModelWithBrush(brush);
    return model;
}

// --- Brushes from models

pf::Status qv_checkBrushModelForBuilding(const std::shared_ptr<QVBrushModel>& model) {
    // The order matters, as each test dereferences what the one before it established. A model
    // without a type may load without error, but no brush can be created from it.
    if (!model) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "There is no brush model to build a brush from");
    if (!model->brushType())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The brush model does not say which kind of brush it is");
    if (!model->brushType()->name())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The brush model names a kind of brush that does not exist");
    return {};
}

pf::Result<std::shared_ptr<MVBrush>> qv_brushWithRandom(std::shared_ptr<MVRandom> random,
                                                        const std::shared_ptr<QVBrushModel>& model) {
    // A missing generator is a mistake of the caller and asserts, whereas an unusable model is an
    // ordinary error. The generator is moved into the new brush below and must not be used here
    // afterwards.
    MVParameterAssert(random, "random");
    if (auto status = qv_checkBrushModelForBuilding(model); !status) return status.error();
    auto brush = model->brushType()->createBrushWithRandom(std::move(random));
    // On an error the half-made brush is simply released; the caller never sees it.
    if (auto status = model->applyToBrush(*brush); !status) return status.error();
    // A copy, so that setting fields on the caller's model later does not change what
    // qv_initialModel reports for this brush.
    brush->setSourceModel(model->copy());
    return brush;
}

pf::Result<std::shared_ptr<MVBrush>> qv_brushFromModel(const std::shared_ptr<QVBrushModel>& model) {
    return qv_brushWithRandom(pf::Injector::defaultInjector()->get<MVRandom>(), model);
}

std::shared_ptr<QVBrushModel> qv_initialModel(const MVBrush& brush) {
    // Null when the brush has no source model or one that is not a QVBrushModel, so callers have
    // to test the result, as modelFromBrush does.
    return std::dynamic_pointer_cast<QVBrushModel>(brush.sourceModel());
}

std::shared_ptr<QVBrushModel> qv_currentModel(const MVBrush& brush) {
    // Builds a new model from the brush's present values at each call, so changes made to the
    // brush since it was built show up here but not in qv_initialModel.
    return QVBrushModel::modelFromBrush(brush);
}
