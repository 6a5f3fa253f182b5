/*
 * Implements presets: their checked creation, their identity for undo and selection, and the check
 * of a stored intensity. The range [0, 1] is asserted for presets made in code, but only reported
 * as text for stored ones, so that the loading code can decide what to do.
 */
#include "app/feature/items/QVFeaturePresetItem.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeaturePresetCollection.h"

void QVFeaturePresetItem::describe(pf::ClassDescription<QVFeaturePresetItem>& d) {
    d.property(
        "thumbnailRenderer", [](const QVFeaturePresetItem& item) { return item.thumbnailRenderer(); },
        [](QVFeaturePresetItem& item, std::shared_ptr<pf::Object> renderer) { item.setThumbnailRenderer(renderer); });
}

QVFeaturePresetItem::QVFeaturePresetItem() {
    setHelpTopic(QVHelpTopic(QVHelpTopicPreset));
    // Replaces the inherited default of true.
    setAllowsDeselection(false);
}

std::shared_ptr<QVFeaturePresetItem> QVFeaturePresetItem::presetWithKey(const std::string& key,
                                                                        pf::Dictionary inputModel, double intensity) {
    MVParameterAssert(!key.empty(), "Preset key must not be nil or empty string");
    MVParameterAssert(intensity >= 0 && intensity <= 1, "Preset intensity must be in range [0, 1]");
    auto preset = std::make_shared<QVFeaturePresetItem>();
    preset->setKey(key);
    preset->setInputModel(std::move(inputModel));
    preset->setIntensity(intensity);
    return preset;
}

bool QVFeaturePresetItem::isUserPreset() const {
    // The superitem may be a collection of another kind, or none; the cast then gives null and the
    // answer is false.
    auto collection = std::dynamic_pointer_cast<QVFeaturePresetCollection>(superitem());
    return collection && collection->isUserCollection();
}

std::string QVFeaturePresetItem::undoId() const {
    // Changes with the key, the place in the tree or the input model, but not with the intensity.
    return keyPath() + "|" + std::to_string(pf::Value(inputModel()).hash());
}

std::optional<std::string> QVFeaturePresetItem::storedStateProblem() const {
    const auto stored = intensity();
    // No intensity is valid, and so are 0 and 1 themselves; 1.2, infinity or NaN gives a problem
    // text.
    if (!stored || (std::isfinite(*stored) && *stored >= 0 && *stored <= 1)) return std::nullopt;
    return "its intensity " + pf::Value(*stored).description() + " is not a number in [0, 1]";
}

pf::Value QVFeaturePresetItem::selectableValue() const {
    // A const method gets a pointer to const, while a value holds a mutable object, hence the
    // cast. The preset must already be owned by a shared pointer.
    return pf::Value(std::const_pointer_cast<pf::Object>(shared_from_this()));
}

void QVFeaturePresetItem::setThumbnailRenderer(const std::shared_ptr<pf::Object>& renderer) {
    changeValue("thumbnailRenderer", [&] { thumbnailRenderer_ = renderer; });
}
