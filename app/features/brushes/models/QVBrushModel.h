#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MVKit/MVTransformers.h"
#include "MVKit/MVVector.h"
#include "app/features/brushes/models/QVBrushColorDynamicsEffectModel.h"
#include "app/features/brushes/models/QVBrushScatterEffectModel.h"
#include "app/features/brushes/models/QVBrushShapeDynamicsEffectModel.h"
#include "app/features/brushes/models/QVBrushSplineType.h"
#include "app/features/brushes/models/QVBrushTouchRadiusMapperType.h"
#include "app/features/brushes/models/QVBrushType.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

class MVBrush;
class MVRandom;
class MVTexture;

// Optional booleans of the models box as the platform's optional values do (nil for none); spelt
// out so that GCC 12 does not take the engaged inner optional for uninitialised.
template <>
struct pf::Boxing<std::optional<bool>> {
    static Value box(const std::optional<bool>& o) { return o ? Value(*o) : Value(); }
    static std::optional<std::optional<bool>> unbox(const Value& v) {
        std::optional<std::optional<bool>> out;
        if (v.isNil() || v.isNull())
            out.emplace();
        else if (v.isNumber())
            out.emplace(v.boolValue());
        return out;
    }
};

// Model key path to the brush's key path, in declaration order.
using QVBrushPropertyMap = std::vector<std::pair<std::string, std::string>>;

// The parent's map with entries of the same name on both sides added.
QVBrushPropertyMap qv_brushPropertyMapAdding(const QVBrushPropertyMap& parent, std::initializer_list<const char*> keys);

// The enumeration's JSON transformer for an optional field: nil stays nil both ways. The
// enumeration's own transformer is looked up when a value is converted, so that a class described
// while the program starts (before every enumeration has registered) still reads its names.
template <class E>
MVTransformers::Transformer qv_optionalEnumJSONTransformer() {
    return pf::ValueTransformer::make(
        [](const pf::Value& json) { return MVTransformers::MVEnumTransformerForClass<E>()->transformedValue(json); },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            if (value.isNil() || value.isNull()) return pf::Value();
            return MVTransformers::MVEnumTransformerForClass<E>()->reverseTransformedValue(value);
        });
}

// Tip textures loaded for a brush before anything on it changes.
struct QVBrushTips {
    // Whether the model gives the brush new tips (then `textures` holds them, in order).
    bool replace = false;
    std::vector<std::shared_ptr<MVTexture>> textures;
};

// The stored description of a brush: which kind of brush to make ("brushType") and which values
// to give it. A value model of the runtime, one subclass per kind of brush (the class tree
// follows the brushes'); in JSON every field is under its own name, and a dictionary read as a
// brush model becomes the model class of its "brushType" (a plain QVBrushModel without one).
// Fields are optional: only the present ones act on a brush; "flow" alone defaults to 1 and
// "intensity" holds the null vector (all four components NaN) for none.
//
// Models come from files, stores and recorded strokes, so they are checked where they are read
// (didLoad: every value against the ranges of a brush of the model's kind) and again when they
// are applied: applyToBrush checks every value against the brush and loads the tips before it
// changes anything, so a refused model is an error that leaves the brush exactly as it was.
class QVBrushModel : public pf::Model {
    PF_CLASS(QVBrushModel, pf::Model)
public:
    PF_PROPERTY(std::optional<std::string>, identifier, Identifier)
    PF_PROPERTY(std::optional<QVBrushType>, brushType, BrushType)
    // Read by the painting processors; nothing on the brush.
    PF_PROPERTY(bool, isEraser, IsEraser, false)
    PF_PROPERTY(std::optional<QVBrushSplineType>, splineType, SplineType)
    PF_PROPERTY(std::shared_ptr<QVBrushScatterEffectModel>, scatterEffect, ScatterEffect)
    PF_PROPERTY(std::shared_ptr<QVBrushShapeDynamicsEffectModel>, shapeDynamicsEffect, ShapeDynamicsEffect)
    PF_PROPERTY(std::shared_ptr<QVBrushColorDynamicsEffectModel>, colorDynamicsEffect, ColorDynamicsEffect)
    PF_PROPERTY(std::optional<QVBrushTouchRadiusMapperType>, touchRadiusMapperType, TouchRadiusMapperType)
    PF_PROPERTY(std::optional<double>, baseDiameter, BaseDiameter)
    PF_PROPERTY(std::optional<double>, scale, Scale)
    PF_PROPERTY(std::optional<double>, angle, Angle)
    PF_PROPERTY(std::optional<double>, spacing, Spacing)
    PF_PROPERTY(std::optional<double>, opacity, Opacity)
    PF_PROPERTY(std::optional<double>, flow, Flow, 1.0)
    PF_PROPERTY(MVVector4, intensity, Intensity, nullVector())
    PF_PROPERTY(std::optional<bool>, randomAnglePerStroke, RandomAnglePerStroke)
    PF_PROPERTY(std::optional<bool>, forceConsistentScaleDuringStroke, ForceConsistentScaleDuringStroke)

    static void describe(pf::ClassDescription<QVBrushModel>& d);
    // Enters every brush model class (and the effect models) in the class registry.
    static void registerClasses();

    static MVVector4 nullVector();
    // True for a boxed 2-, 3- or 4-vector all of whose components are NaN; false for anything else.
    static bool isNullVector(const pf::Value& value);

    // The class's map of the values that go to the brush by key, its parent's plus its own.
    static const QVBrushPropertyMap& brushPropertyMap();
    virtual const QVBrushPropertyMap& propertyMap() const { return brushPropertyMap(); }

    // The class a JSON dictionary is read as when `asked` is asked for: the model class of its
    // "brushType", else `asked`. An unknown type name is an error; so is a type whose model class
    // is not `asked` or derived from it.
    static pf::Result<const pf::Class*> classForParsingJSONDictionary(const pf::Dictionary& json,
                                                                       const pf::Class& asked);
    static MVTransformers::Transformer brushTypeJSONTransformer();
    static MVTransformers::Transformer splineTypeJSONTransformer();
    static MVTransformers::Transformer touchRadiusMapperTypeJSONTransformer();
    static MVTransformers::Transformer intensityJSONTransformer();

    // --- Applying to a brush.
    // Checks the whole model against the brush and loads its tips, then (only when all is well)
    // sets the mapped values, the spline factory, the touch-radius mapper, the intensity, the
    // effects and the class's own values. An error changes nothing on the brush.
    pf::Status applyToBrush(MVBrush& brush) const;
    // Whether the brush takes every present value; changes nothing. Subclasses add their checks
    // after their parent's.
    virtual pf::Status validateForBrush(const MVBrush& brush) const;
    // The tip textures the model gives the brush, loaded through the injector's image loader; none
    // for models without tips. A name without an image, or tips the brush cannot take, is an error.
    virtual pf::Result<QVBrushTips> loadTipsForBrush(const MVBrush& brush) const;
    // The steps of applyToBrush, for a model already checked against the brush.
    void applyPropertiesToBrush(MVBrush& brush) const;
    void applySplineFactoryToBrush(MVBrush& brush) const;
    void applyTouchRadiusMapperToBrush(MVBrush& brush) const;
    void applyIntensityToBrush(MVBrush& brush) const;
    void applyEffectsToBrush(MVBrush& brush) const;

    // --- Reading from a brush.
    // A new model of the brush's present state, of its type's model class; the brush must have a
    // type (parameter assertion "index != NSNotFound"). The eraser flag and the colour dynamics'
    // base colour come from the model the brush was built from, as the brush does not hold them.
    static std::shared_ptr<QVBrushModel> modelFromBrush(const MVBrush& brush);
    // Copies every mapped value the brush has into the model.
    static void applyPropertiesOfBrush(const MVBrush& brush, QVBrushModel& model);
    // Fills the class's own fields of a model read from the brush; subclasses call their parent's
    // first and assert that the brush is of their brush class.
    virtual void setupModelWithBrush(const MVBrush& brush);

    // Whether every resource of the bundle the model names (tip images) is there; nothing to check
    // by default. A missing one is an error of code QVErrorCodeNotFound naming it.
    virtual pf::Status validateResources() const { return {}; }

    // Checks the values against a brush of the model's kind (its type's, else its class's), then
    // the resources it names.
    pf::Status didLoad() override;

protected:
    // One mapped value: checked, set on the brush, and read from it; by key by default.
    virtual pf::Status validateMappedValue(const MVBrush& brush, const std::string& key, const pf::Value& value) const;
    virtual void applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const;
    virtual pf::Value mappedValueOfBrush(const MVBrush& brush, const std::string& key) const;
    // The class's own values, after every other step; nothing here can fail any more.
    virtual void applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const;
    // The error of a value the brush refuses.
    pf::Error refusedValueError(const std::string& field, const std::string& reason) const;
    // The brush kind values are checked against when the model is read.
    QVBrushType typeForChecking() const;
};

// --- Brushes from models.
// Whether a brush can be built from `model`: there is a model and it names a known brush type.
// Models come from recorded strokes too, so a model that fails is an error, never a raise.
pf::Status qv_checkBrushModelForBuilding(const std::shared_ptr<QVBrushModel>& model);
// A new brush of the model's type drawing from the generator, with the model applied and a copy
// of it kept as the brush's initial model. The generator must be given (parameter assertion
// "random"); a missing or untyped model (qv_checkBrushModelForBuilding) and a model the brush
// refuses are errors, and no brush is made.
pf::Result<std::shared_ptr<MVBrush>> qv_brushWithRandom(std::shared_ptr<MVRandom> random,
                                                        const std::shared_ptr<QVBrushModel>& model);
// The same with a new generator from the default injector.
pf::Result<std::shared_ptr<MVBrush>> qv_brushFromModel(const std::shared_ptr<QVBrushModel>& model);
// The model the brush was built from (its own copy), or none.
std::shared_ptr<QVBrushModel> qv_initialModel(const MVBrush& brush);
// The brush's present state as a model, read anew on every call.
std::shared_ptr<QVBrushModel> qv_currentModel(const MVBrush& brush);
