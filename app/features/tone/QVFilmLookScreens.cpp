/*
 * Helpers for the film-look screens that need no template: one reads an image name from an item,
 * the other starts the details build and redraws the canvas afterwards.
 */
#include "app/features/tone/QVFilmLookScreens.h"

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/processors/effects/MVFilmProcessor.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "platform/runtime/Injector.h"

std::optional<std::string> qv_itemImageName(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!selectable) return std::nullopt;
    // A value that is not a string counts as no image.
    const std::string* name = selectable->value().asString();
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

void qv_prepareFilmDetailsInBackground(MVFilmProcessor& processor, const std::shared_ptr<MVView>& canvas) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue) return;
    // Held weakly so that a pending build does not keep a closed screen's canvas alive.
    std::weak_ptr<MVView> weakCanvas = canvas;
    processor.prepareDetailsInBackground(queue, [weakCanvas] {
        if (auto view = weakCanvas.lock()) view->setNeedsDisplayContent();
    });
}
