#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "MVKit/MVJSONSerializing.h"
#include "app/features/brushes/models/QVBrushParameterAdjustment.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelType.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelUseCase.h"
#include "platform/runtime/Model.h"

// What the brush sliders (0 to 1) mean for one brush: for each parameter the brush value at
// slider fraction 0 and at 1, and for some an exponent that bends the curve between them. Each
// adjust model belongs to the brush model with the same identifier. Immutable value models of the
// runtime, written to JSON under their property names, enumerations by name.
//
// The root is never read itself: a JSON object read as an adjust model names its kind under
// "type", which chooses the class (QVBrushParameterAdjustModelType::classOfBrushAdjustModel). A
// missing or unknown kind is an error of the application's domain, as is any value of the wrong
// type; nothing is raised for what a file holds. Each concrete class answers its own kind,
// whatever the dictionary it was built from held.
//
// Slider fractions become new brush models through the adjustments of the class's table: one per
// brush key path it adjusts ("scale" for every kind, "flow" for regular and edge-avoiding models,
// "sigma" for edge-avoiding ones). Brush models are any value models with those properties.
using QVBrushParameterAdjustments =
    std::map<std::string, std::shared_ptr<const QVBrushParameterAdjustment>, std::less<>>;

class QVBrushParameterAdjustBaseModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVBrushParameterAdjustBaseModel, pf::Model)
public:
    // The brush model's identifier; none in the models that brush items carry.
    PF_READONLY_PROPERTY(std::optional<std::string>, identifier, Identifier)
    PF_READONLY_PROPERTY(QVBrushParameterAdjustModelUseCase, useCase, UseCase,
                         QVBrushParameterAdjustModelUseCaseDefault)

    virtual QVBrushParameterAdjustModelType type() const = 0;
    // The class's table, built once.
    virtual const QVBrushParameterAdjustments& adjustments() const = 0;

    bool adjustsValuesForKeyPath(std::string_view keyPath) const;
    // A new brush model with each key path of `fractions` adjusted to its fraction, in order;
    // none without a model. Every key must be a string naming a property of the model, every
    // fraction a number in [0, 1] (parameter assertions). A model the new values do not fit is an
    // error.
    pf::Result<std::shared_ptr<pf::Model>> modelForModel(const std::shared_ptr<pf::Model>& model,
                                                         const pf::Dictionary& fractions) const;
    // The key path must be adjusted (parameter assertion).
    pf::Result<std::shared_ptr<pf::Model>> modelForBrushModel(const pf::Model& model, double fraction,
                                                              std::string_view keyPath) const;
    // The slider fraction of a brush value: the adjustment's own mapping when it has one, else the
    // value's place in this model's range for the key path (within 0 and 1, 0 for an empty range).
    // The key path must be adjusted (parameter assertion).
    double fractionForValue(double value, std::string_view keyPath) const;

    // The class a JSON dictionary is read as (the chooser of the JSON mapping).
    static pf::Result<const pf::Class*> classForParsingJSONDictionary(const pf::Dictionary& json);
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    static void describe(pf::ClassDescription<QVBrushParameterAdjustBaseModel>& d);
};
