/*
 * Carries the stored size, angle and roundness variation to an engine brush. applyToBrush hands
 * the base class's applyToBrushEffect the brush's present shape dynamics effect with one function
 * that makes such an effect and one that attaches it. The property map and the key list hold the
 * same five names and have to grow together.
 */
#include "app/features/brushes/models/QVBrushShapeDynamicsEffectModel.h"

#include "MVEngine/painting/MVBrush.h"

const QVBrushEffectPropertyMap& QVBrushShapeDynamicsEffectModel::effectPropertyMap() {
    // Model and effect use the same name for each setting, so no pair translates anything.
    static const QVBrushEffectPropertyMap map = {{"sizeJitter", "sizeJitter"},
                                                 {"minimumDiameter", "minimumDiameter"},
                                                 {"angleJitter", "angleJitter"},
                                                 {"roundnessJitter", "roundnessJitter"},
                                                 {"minimumRoundness", "minimumRoundness"}};
    return map;
}

const MVKeySet& QVBrushShapeDynamicsEffectModel::serializableKeyPaths() {
    static const MVKeySet keys = {"sizeJitter", "minimumDiameter", "angleJitter", "roundnessJitter",
                                  "minimumRoundness"};
    return keys;
}

pf::Status QVBrushShapeDynamicsEffectModel::applyToBrush(MVBrush& brush) const {
    // Maker and setter are passed as functions, which leaves it to applyToBrushEffect whether and
    // when they run.
    return applyToBrushEffect(
        brush.shapeDynamicsEffect(), [] { return std::make_shared<MVBrushShapeDynamicsEffect>(); },
        [&brush](std::shared_ptr<MVBrushEffect> made) {
            // The setter needs the concrete type while the base class deals in MVBrushEffect; the
            // unchecked cast is valid as long as the maker above creates this class.
            brush.setShapeDynamicsEffect(std::static_pointer_cast<MVBrushShapeDynamicsEffect>(std::move(made)));
        });
}

std::shared_ptr<MVBrushEffect> QVBrushShapeDynamicsEffectModel::makeEffectForChecking() const {
    // Unlike the maker in applyToBrush, this one passes a generator itself, seeded with 0 so that
    // its start state does not vary.
    return std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(0));
}

std::shared_ptr<MVBrushEffect> QVBrushShapeDynamicsEffectModel::effectOfBrush(const MVBrush& brush) const {
    return brush.shapeDynamicsEffect();
}
