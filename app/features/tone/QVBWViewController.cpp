/*
 * Connects the black-and-white screen to its film processor: it builds the processor over the base
 * screen's textures, and it turns item choices into processor settings. Item handlers are looked
 * up by the names that describe registers. Each reaches the processor through featureProcessor,
 * changes it, and asks the canvas to redraw only if something changed.
 */
#include "app/features/tone/QVBWViewController.h"

#include "MVEngine/view/MVView.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVFilmLookScreens.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVBWViewController::QVBWViewController(std::shared_ptr<QVSession> session,
                                       std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVBWViewController::modelPlistPath() const {
    // A missing plist gives an empty path here, not an error.
    return pf::Bundle::main().pathForResource("QVBWFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVBWViewController::createImageProcessor() {
    auto processor = std::make_shared<QVBWProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    // The processor is returned at once while its film details are still being built; the canvas
    // is passed along so that it can redraw when they are ready.
    qv_prepareFilmDetailsInBackground(*processor->processor(), mvView());
    return processor;
}

std::shared_ptr<QVBWProcessor> QVBWViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVBWProcessor>(imageProcessor());
}

void QVBWViewController::filterItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    // An image processor of another class, or a null or non-selectable item, ends the call with
    // nothing changed.
    if (!processor || !selectable) return;
    auto filter = pf::Boxing<QVBWProcessorColorFilter>::unbox(selectable->value());
    // This test comes before the intensity is set: choosing red again at intensity 0.3 returns
    // here and leaves 0.3 in place.
    if (!filter || processor->colorFilter() == *filter) return;
    processor->setColorFilter(*filter);
    processor->setColorFilterIntensity(1);
    mvView()->setNeedsDisplayContent();
}

void QVBWViewController::borderItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    if (processor && qv_chooseFrameItem(*processor, item)) mvView()->setNeedsDisplayContent();
}

void QVBWViewController::describe(pf::ClassDescription<QVBWViewController>& d) {
    qv_describeFilmLookScreen(d);
    d.handler("filterItemSelected:", [](QVBWViewController& c, const std::shared_ptr<pf::Object>& item) {
        c.filterItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}
