/*
 * Builds the description from which thumbnails are drawn: the processor class, a way to make a
 * processor, and a preset loader that goes through qv_setPreset.
 */
#include "app/feature/model/QVPresetRendering.h"

#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"

QVPresetRenderingClass qv_presetRenderingClass(
    const pf::Class& processorClass,
    std::function<std::shared_ptr<MVImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>
        initializer) {
    QVPresetRenderingClass kind;
    kind.processorClass = &processorClass;
    kind.initForPresetRendering = std::move(initializer);
    kind.setPreset = [](MVImageProcessor& processor, const pf::Object& item) {
        // The item must be owned by a shared_ptr for shared_from_this to work; constness is cast
        // away because qv_setPreset takes a pointer to a mutable item.
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(
            std::const_pointer_cast<pf::Object>(item.shared_from_this()));
        if (!preset) {
            MVLogError("Thumbnail asked for %s, which is not a preset item", item.description().c_str());
            return;
        }
        qv_setPreset(processor, preset);
    };
    return kind;
}
