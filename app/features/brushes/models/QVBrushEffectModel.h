#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MVKit/MVJSONSerializing.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

class MVBrush;
class MVBrushEffect;

// Model key path to the engine effect's key path, in declaration order.
using QVBrushEffectPropertyMap = std::vector<std::pair<std::string, std::string>>;

// The stored description of one of the random dab effects of a brush (scatter, shape dynamics,
// colour dynamics), one subclass per engine effect class. A value model of the runtime: every
// field is written to JSON under its own name, and every number is optional: an absent value
// leaves the effect's current (or default) value as it is.
//
// Models come from files, so a value the engine effect would refuse (out of its range, not a
// number) is an error of the application's domain naming the class and the field: when the model
// is read (didLoad), and again when it is applied. Applying checks every value before it changes
// anything, so a refused model leaves the brush and its effect as they were.
class QVBrushEffectModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVBrushEffectModel, pf::Model)
public:
    // The base class's map is empty; each subclass answers its own, built once.
    static const QVBrushEffectPropertyMap& effectPropertyMap();
    virtual const QVBrushEffectPropertyMap& propertyMap() const { return effectPropertyMap(); }

    // The model class for the effect's exact class; an effect class without a model fails the
    // assertion "result".
    static const pf::Class& classForEffect(const MVBrushEffect& effect);
    // A model of the effect's present values (every mapped field set, and the colour dynamics'
    // secondary colour when it has one). The effect must be given (parameter assertion "effect").
    static std::shared_ptr<QVBrushEffectModel> modelFromBrushEffect(const std::shared_ptr<MVBrushEffect>& effect);

    // Gives the brush the model's effect: the brush's effect of this kind, or a new one (with a
    // generator of its own from the default injector) that is set on the brush once the values
    // are applied. A refused value is an error, and the brush is left as it was.
    virtual pf::Status applyToBrush(MVBrush& brush) const = 0;
    // Sets the present values on an effect of the matching class (parameter assertion otherwise),
    // after checking all of them; an error changes nothing.
    virtual pf::Status applyToEffect(MVBrushEffect& effect) const;
    // Whether the effect would take every present value, changing nothing.
    virtual pf::Status validateForEffect(const MVBrushEffect& effect) const;
    // Whether applyToBrush would succeed on the brush: the values checked against the brush's
    // effect of this kind, or against a new one when it has none. Changes nothing.
    pf::Status validateForBrush(const MVBrush& brush) const;

    // Checks the values against a new engine effect's ranges.
    pf::Status didLoad() override;
    const MVKeySet& classSerializableKeyPaths() const override;

protected:
    // A new engine effect of the kind the model describes, with a generator of a fixed seed: for
    // checks only.
    virtual std::shared_ptr<MVBrushEffect> makeEffectForChecking() const = 0;
    // The brush's effect of the kind the model describes, or none.
    virtual std::shared_ptr<MVBrushEffect> effectOfBrush(const MVBrush& brush) const = 0;
    // The error of a model value the effect refuses.
    pf::Error refusedValueError(const std::string& field, const pf::Value& value, const std::string& reason) const;
    // applyToBrush for one kind: the brush's current effect of the kind, or one `make` gives,
    // which `install` sets on the brush only when every value was taken.
    pf::Status applyToBrushEffect(std::shared_ptr<MVBrushEffect> current,
                                  const std::function<std::shared_ptr<MVBrushEffect>()>& make,
                                  const std::function<void(std::shared_ptr<MVBrushEffect>)>& install) const;
};
