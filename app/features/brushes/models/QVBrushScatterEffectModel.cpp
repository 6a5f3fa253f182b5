/*
 * Carries the stored scatter settings to an engine brush through the base class's
 * applyToBrushEffect. This class supplies what differs between effects: the property names, the
 * brush's present effect, and how to make and attach a new one.
 */
#include "app/features/brushes/models/QVBrushScatterEffectModel.h"

#include "MVEngine/painting/MVBrush.h"

const QVBrushEffectPropertyMap& QVBrushScatterEffectModel::effectPropertyMap() {
    // The names are the same on both sides of each pair. A new setting has to be entered here and
    // in serializableKeyPaths.
    static const QVBrushEffectPropertyMap map = {{"scatter", "scatter"}, {"count", "count"},
                                                 {"countJitter", "countJitter"}};
    return map;
}

const MVKeySet& QVBrushScatterEffectModel::serializableKeyPaths() {
    static const MVKeySet keys = {"scatter", "count", "countJitter"};
    return keys;
}

pf::Status QVBrushScatterEffectModel::applyToBrush(MVBrush& brush) const {
    return applyToBrushEffect(
        brush.scatterEffect(), [] { return std::make_shared<MVBrushScatterEffect>(); },
        [&brush](std::shared_ptr<MVBrushEffect> made) {
            // The cast is not checked at run time: it holds because the maker above creates an
            // MVBrushScatterEffect. Change the two functions together.
            brush.setScatterEffect(std::static_pointer_cast<MVBrushScatterEffect>(std::move(made)));
        });
}

std::shared_ptr<MVBrushEffect> QVBrushScatterEffectModel::makeEffectForChecking() const {
    // The fixed seed starts the generator from the same state for each effect made here; the
    // effect is not attached to a brush.
    return std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(0));
}

std::shared_ptr<MVBrushEffect> QVBrushScatterEffectModel::effectOfBrush(const MVBrush& brush) const {
    return brush.scatterEffect();
}
