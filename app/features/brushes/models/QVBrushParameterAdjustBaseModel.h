#pragma once

#include <optional>
#include <string>

#include "MVKit/MVJSONSerializing.h"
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
class QVBrushParameterAdjustBaseModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVBrushParameterAdjustBaseModel, pf::Model)
public:
    // The brush model's identifier; none in the models that brush items carry.
    PF_READONLY_PROPERTY(std::optional<std::string>, identifier, Identifier)
    PF_READONLY_PROPERTY(QVBrushParameterAdjustModelUseCase, useCase, UseCase,
                         QVBrushParameterAdjustModelUseCaseDefault)

    virtual QVBrushParameterAdjustModelType type() const = 0;

    // The class a JSON dictionary is read as (the chooser of the JSON mapping).
    static pf::Result<const pf::Class*> classForParsingJSONDictionary(const pf::Dictionary& json);
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    static void describe(pf::ClassDescription<QVBrushParameterAdjustBaseModel>& d);
};
