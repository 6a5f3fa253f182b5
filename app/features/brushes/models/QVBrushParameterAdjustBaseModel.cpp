#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"

#include <array>

#include "MVKit/MVAssert.h"
#include "MVKit/MVTransformers.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVStitchesBrushParameterAdjustModel.h"
#include "app/foundation/localization/QVError.h"

const pf::Class& QVBrushParameterAdjustModelType::classOfBrushAdjustModel() const {
    static const std::array<const pf::Class*, 3> classes = {
        &QVBrushParameterAdjustModel::staticClass(),
        &QVEdgeAvoidingBrushParameterAdjustModel::staticClass(),
        &QVStitchesBrushParameterAdjustModel::staticClass(),
    };
    MVParameterAssert(value() < classes.size(), "Field %llu does not exist in the enum QVBrushParameterAdjustModelType",
                      static_cast<unsigned long long>(value()));
    return *classes[value()];
}

const MVKeySet& QVBrushParameterAdjustBaseModel::serializableKeyPaths() {
    static const MVKeySet keys = {"identifier", "type", "useCase"};
    return keys;
}

pf::Result<const pf::Class*> QVBrushParameterAdjustBaseModel::classForParsingJSONDictionary(
    const pf::Dictionary& json) {
    const pf::Value& type = json.get(pf::Value(std::string("type")));
    auto transformed = MVTransformers::MVEnumTransformerForClass<QVBrushParameterAdjustModelType>()->transformedValue(type);
    if (!transformed) return qv_errorWithCode(QVErrorCodeInvalidData, transformed.error().localizedDescription());
    auto kind = transformed->structValue<QVBrushParameterAdjustModelType>();
    if (!kind) return qv_errorWithCode(QVErrorCodeInvalidData, std::string("No brush adjustment model type given"));
    return &kind->classOfBrushAdjustModel();
}

void QVBrushParameterAdjustBaseModel::describe(pf::ClassDescription<QVBrushParameterAdjustBaseModel>& d) {
    // The kind is the class's own: a dictionary may carry one (the JSON form does), but it
    // changes nothing.
    d.readOnlyField(
        "type", [](const QVBrushParameterAdjustBaseModel& model) { return model.type(); },
        [](QVBrushParameterAdjustBaseModel&, QVBrushParameterAdjustModelType) {});
    d.jsonTransformer("type", MVTransformers::MVEnumTransformerForClass<QVBrushParameterAdjustModelType>());
    d.jsonTransformer("useCase", MVTransformers::MVEnumTransformerForClass<QVBrushParameterAdjustModelUseCase>());
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) -> pf::Result<const pf::Class*> {
        auto chosen = classForParsingJSONDictionary(json);
        if (!chosen) return chosen.error();
        if (!(*chosen)->isSubclassOf(receiver))
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "A " + (*chosen)->name() + " cannot be read as a " + receiver.name() + ".");
        return *chosen;
    });
}
