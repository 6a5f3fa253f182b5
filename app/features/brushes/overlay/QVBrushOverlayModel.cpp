/*
 * Reads, copies, checks and merges brush overlay models, and chooses the layout for a canvas. The
 * JSON form carries the copying: describe sets how the values are written, deepCopy writes a model
 * out and reads it back, and modelFromModel works on two such copies so that neither argument
 * changes. validateLayoutModels takes a bare list of layouts because it serves both the loading
 * hook and the end of a merge. layoutModelForAspectRatio searches the list as it stands and does
 * not repeat that check.
 */
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"

#include <cmath>
#include <limits>
#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"

void QVBrushOverlayModel::describe(pf::ClassDescription<QVBrushOverlayModel>& d) {
    // By name; a model without a mode writes none.
    const auto byName = MVTransformers::MVEnumTransformerForClass<QVBrushBlendMode>();
    d.jsonTransformer("blendMode", pf::ValueTransformer::make(
                                       [byName](const pf::Value& json) { return byName->transformedValue(json); },
                                       [byName](const pf::Value& value) -> pf::Result<pf::Value> {
                                           if (value.isNil() || value.isNull()) return pf::Value();
                                           return byName->reverseTransformedValue(value);
                                       }));
    d.jsonTransformer("tintColor", MVTransformers::MVVector3Transformer());
}

void QVBrushOverlayModel::registerClasses() {
    pf::registerClasses<QVBrushOverlayModel, QVBrushOverlayLayoutModel, QVBrushOverlayStrokeBoxModel,
                        QVBrushOverlayBackgroundModel, QVBrushOverlayBackgroundPolygonModel>();
}

pf::Status QVBrushOverlayModel::validateLayoutModels(
    const std::vector<std::shared_ptr<QVBrushOverlayLayoutModel>>& layouts) {
    // One set is shared by the layouts, so insert fails on the second sight of a ratio: with {1.0,
    // 1.5} and {1.5} the third insert is refused. A ratio listed twice within one layout is
    // refused too. Doubles are compared exactly, so 1.33 and 1.34 count as different ratios.
    std::set<double> ratios;
    for (const auto& layout : layouts) {
        if (!layout) return qv_errorWithCode(1, "A brush overlay model holds an empty layout.");
        if (!layout->applicableAspectRatios()) continue;
        for (double ratio : *layout->applicableAspectRatios())
            if (!ratios.insert(ratio).second)
                return qv_errorWithCode(1, "The aspect ratio " + std::to_string(ratio) +
                                               " is in more than one brush overlay layout.");
    }
    return {};
}

pf::Status QVBrushOverlayModel::didLoad() {
    return validateLayoutModels(layoutModels());
}

pf::Result<std::shared_ptr<QVBrushOverlayModel>> QVBrushOverlayModel::deepCopy() const {
    auto json = pf::JsonModelAdapter::jsonFromModel(*this);
    if (!json) return json.error();
    return pf::JsonModelAdapter::modelFromJson<QVBrushOverlayModel>(*json);
}

pf::Result<std::shared_ptr<QVBrushOverlayModel>> QVBrushOverlayModel::modelFromModel(const QVBrushOverlayModel& base,
                                                                                   const QVBrushOverlayModel& model) {
    MVParameterAssert(&base.objectClass() == &staticClass() && &model.objectClass() == &staticClass(),
                      "Only brush overlay models themselves merge");
    auto result = base.deepCopy();
    if (!result) return result.error();
    // The second model is copied too, because its layouts may be handed to the result below;
    // without the copy both models would hold the same layout objects.
    auto other = model.deepCopy();
    if (!other) return other.error();
    const auto& merged = *result;
    if ((*other)->blendMode()) merged->setBlendMode((*other)->blendMode());
    // Tinted and tintColor have no unset state, so the second model's values win even when they
    // are just the defaults; an absent blendMode leaves the base's.
    merged->setTinted((*other)->tinted());
    merged->setTintColor((*other)->tintColor());
    const auto& otherLayouts = (*other)->layoutModels();
    if (!merged->layoutModels().empty() && !otherLayouts.empty()) {
        if (merged->layoutModels().size() != otherLayouts.size())
            return qv_errorWithCode(1, "A brush overlay model merges only over a model with as many layouts.");
        // Pairs merge in place. An error at a later pair leaves the earlier ones merged, but in
        // the copy, which is then dropped.
        for (std::size_t i = 0; i < otherLayouts.size(); ++i)
            if (auto status = merged->layoutModels()[i]->mergeFromModel(*otherLayouts[i]); !status)
                return status.error();
    } else if (!otherLayouts.empty()) {
        merged->setLayoutModels(otherLayouts);
    }
    if (auto status = validateLayoutModels(merged->layoutModels()); !status) return status.error();
    return merged;
}

std::shared_ptr<QVBrushOverlayLayoutModel> QVBrushOverlayModel::layoutModelForAspectRatio(double aspectRatio) const {
    MVParameterAssert(aspectRatio > 0);
    const auto& layouts = layoutModels();
    if (layouts.empty()) return nullptr;
    std::shared_ptr<QVBrushOverlayLayoutModel> answer = layouts.front();
    double best = std::numeric_limits<double>::max();
    for (const auto& layout : layouts) {
        if (!layout || !layout->applicableAspectRatios()) continue;
        for (double ratio : *layout->applicableAspectRatios()) {
            // For an aspectRatio of 1, a ratio of 2 gives min(1, 0.5) = 0.5 and a ratio of 0.5
            // gives min(0.5, 1) = 0.5: twice and half as wide are equally far, and the strict
            // comparison below keeps the earlier one.
            const double distance = std::min(std::abs(1 - ratio / aspectRatio), std::abs(1 - aspectRatio / ratio));
            if (distance < best) {
                best = distance;
                answer = layout;
            }
        }
    }
    return answer;
}
