/*
 * Turns slider fractions into changed brush models and brush values back into fractions, by
 * looking up an adjustment per key path in a table that each concrete class supplies. The tables
 * are shared by all instances of a class and hold no model's numbers; the adjust model passes
 * itself to the adjustment, which makes the ranges available there. The same code picks the
 * concrete class for a JSON object from its "type". Bad file data comes back as an error, while a
 * wrong key or fraction from a caller fails a parameter assertion.
 */
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"

#include <array>

#include "MVKit/MVAssert.h"
#include "MVKit/MVTransformers.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/models/QVBrushPolynomialParameterAdjustment.h"
#include "app/features/brushes/models/QVStitchesBrushScaleAdjustment.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVStitchesBrushParameterAdjustModel.h"
#include "app/foundation/localization/QVError.h"

const pf::Class& QVBrushParameterAdjustModelType::classOfBrushAdjustModel() const {
    // Indexed by the enumeration's value, so the classes must stand in the order in which the
    // kinds are declared; a new kind needs its class at the matching place.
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
    // "type" is listed although it is no stored property: the written JSON must name the kind, or
    // it could not be read back.
    static const MVKeySet keys = {"identifier", "type", "useCase"};
    return keys;
}

pf::Result<const pf::Class*> QVBrushParameterAdjustBaseModel::classForParsingJSONDictionary(
    const pf::Dictionary& json) {
    const pf::Value& type = json.get(pf::Value(std::string("type")));
    auto transformed = MVTransformers::MVEnumTransformerForClass<QVBrushParameterAdjustModelType>()->transformedValue(type);
    // The transformer's error is rewrapped under the application's own code, keeping its
    // description.
    if (!transformed) return qv_errorWithCode(QVErrorCodeInvalidData, transformed.error().localizedDescription());
    auto kind = transformed->structValue<QVBrushParameterAdjustModelType>();
    // A conversion can succeed and still yield no enumeration value, so this case is refused
    // separately.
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
        // The kind must fit the class asked for. An edge-avoiding object may be read as a
        // QVBrushParameterAdjustModel, its parent, but a regular object read as a
        // QVEdgeAvoidingBrushParameterAdjustModel is refused.
        if (!(*chosen)->isSubclassOf(receiver))
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "A " + (*chosen)->name() + " cannot be read as a " + receiver.name() + ".");
        return *chosen;
    });
}

// Built on first use and then shared by every instance, so an entry must not depend on the values
// of one model.
const QVBrushParameterAdjustments& QVBrushParameterAdjustModel::adjustments() const {
    static const QVBrushParameterAdjustments table = {
        {"scale", std::make_shared<QVBrushScaleAdjustment>()},
        {"flow", std::make_shared<QVBrushPolynomialParameterAdjustment>("flow")},
    };
    return table;
}

const QVBrushParameterAdjustments& QVEdgeAvoidingBrushParameterAdjustModel::adjustments() const {
    static const QVBrushParameterAdjustments table = [this] {
        // Starts from a copy of the parent's table, so "scale" and "flow" use the very same
        // adjustment objects; the parent's own table does not gain "sigma".
        QVBrushParameterAdjustments t = QVBrushParameterAdjustModel::adjustments();
        t.emplace("sigma", std::make_shared<QVBrushPolynomialParameterAdjustment>("sigma"));
        return t;
    }();
    return table;
}

const QVBrushParameterAdjustments& QVStitchesBrushParameterAdjustModel::adjustments() const {
    // Built afresh rather than from the regular table: "flow" is absent, so asking a stitches
    // model to adjust it fails the assertion in modelForBrushModel.
    static const QVBrushParameterAdjustments table = {{"scale", std::make_shared<QVStitchesBrushScaleAdjustment>()}};
    return table;
}

bool QVBrushParameterAdjustBaseModel::adjustsValuesForKeyPath(std::string_view keyPath) const {
    return adjustments().find(keyPath) != adjustments().end();
}

pf::Result<std::shared_ptr<pf::Model>> QVBrushParameterAdjustBaseModel::modelForModel(
    const std::shared_ptr<pf::Model>& model, const pf::Dictionary& fractions) const {
    if (!model) return std::shared_ptr<pf::Model>();
    // Work goes on with a copy, so the caller's model stays as it was even when a later key fails;
    // empty fractions return a plain copy.
    std::shared_ptr<pf::Model> result = model->copy();
    for (const auto& [key, fraction] : fractions) {
        const std::string* keyPath = key.asString();
        MVParameterAssert(keyPath, "The key %s is no key path", key.description().c_str());
        MVParameterAssert(model->objectClass().property(*keyPath), "A %s has no property %s",
                          model->objectClass().name().c_str(), keyPath->c_str());
        MVParameterAssert(fraction.isNumber(), "The fraction %s is no number", fraction.description().c_str());
        const double f = fraction.doubleValue();
        // Written as a positive range test so that NaN fails it too.
        MVParameterAssert(f >= 0 && f <= 1, "The fraction %g lies outside [0, 1]", f);
        // Each step takes the previous step's result. With "scale" at 0.5 followed by "flow" at
        // 0.2, the flow adjustment receives the model whose scale has already changed.
        auto next = modelForBrushModel(*result, f, *keyPath);
        if (!next) return next;
        result = std::move(next).value();
    }
    return result;
}

pf::Result<std::shared_ptr<pf::Model>> QVBrushParameterAdjustBaseModel::modelForBrushModel(
    const pf::Model& model, double fraction, std::string_view keyPath) const {
    // The table compares with std::less<>, so the string view is looked up without building a
    // string.
    const auto found = adjustments().find(keyPath);
    MVParameterAssert(found != adjustments().end(), "A %s does not adjust %s", objectClass().name().c_str(),
                      std::string(keyPath).c_str());
    return found->second->applyToModel(model, fraction, *this);
}

double QVBrushParameterAdjustBaseModel::fractionForValue(double value, std::string_view keyPath) const {
    const auto found = adjustments().find(keyPath);
    MVParameterAssert(found != adjustments().end(), "A %s does not adjust %s", objectClass().name().c_str(),
                      std::string(keyPath).c_str());
    // The mapping interface is optional for an adjustment, hence the run-time cast; without it the
    // value is placed in the range this model gives for the key path.
    if (const auto* mapping = dynamic_cast<const QVBrushParameterValueMapping*>(found->second.get()))
        return mapping->fractionForValue(value, *this);
    return qv_fractionForValueInRange(*this, value, keyPath);
}
