/*
 * Turns item taps on the screen into property changes on the feature's processor. Each item
 * handler fetches the processor through featureProcessor, does nothing when there is none, changes
 * it and then asks the view to redraw. The names registered in describe must match the action
 * strings that call them, since they are bound by text.
 */
#include "app/features/tone/QVAnalogViewController.h"

#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVFilmLookScreens.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVAnalogViewController::QVAnalogViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVAnalogViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVAnalogFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVAnalogViewController::createImageProcessor() {
    auto processor = std::make_shared<QVAnalogProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    qv_prepareFilmDetailsInBackground(*processor->processor(), mvView());
    return processor;
}

// Null when there is no image processor or it is of another type, so callers test the result
// before use.
std::shared_ptr<QVAnalogProcessor> QVAnalogViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVAnalogProcessor>(imageProcessor());
}

void QVAnalogViewController::lightLeakItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    if (!processor) return;
    const std::optional<std::string> name = qv_itemImageName(item);
    // Returning here keeps an intensity the user has lowered, which the lines below would put back
    // to the maximum. With no light leak set the test fails, so choosing none again runs through.
    if (processor->lightLeakTextureName() && processor->lightLeakTextureName() == name) return;
    processor->setLightLeakTextureName(name);
    processor->setLightLeakIntensity(processor->maxLightLeakIntensity());
    mvView()->setNeedsDisplayContent();
}

void QVAnalogViewController::lightLeakItemToggled(const QVFeatureItemPtr&) {
    auto processor = featureProcessor();
    if (!processor) return;
    // Past the last rotation there is no next value, so the fallback closes the circle: 270
    // degrees goes to 0.
    processor->setLightLeakRotation(
        processor->lightLeakRotation().enumWithNextValue().value_or(QVLightLeakRotation(QVLightLeakRotation0)));
    mvView()->setNeedsDisplayContent();
}

void QVAnalogViewController::lightLeakItemReset(const QVFeatureItemPtr&) {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->resetValueForKey("lightLeakIntensity");
    processor->resetValueForKey("lightLeakRotation");
    mvView()->setNeedsDisplayContent();
}

void QVAnalogViewController::borderItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    // The redraw depends on the helper's result, so a false answer leaves the view as it is.
    if (processor && qv_chooseFrameItem(*processor, item)) mvView()->setNeedsDisplayContent();
}

void QVAnalogViewController::describe(pf::ClassDescription<QVAnalogViewController>& d) {
    qv_describeFilmLookScreen(d);
    // An object of another type reaches the handler as a null item, because the cast is dynamic.
    d.handler("lightLeakItemSelected:", [](QVAnalogViewController& c, const std::shared_ptr<pf::Object>& item) {
        c.lightLeakItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
    d.handler("lightLeakItemToggled:", [](QVAnalogViewController& c, const std::shared_ptr<pf::Object>& item) {
        c.lightLeakItemToggled(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
    d.handler("lightLeakItemReset:", [](QVAnalogViewController& c, const std::shared_ptr<pf::Object>& item) {
        c.lightLeakItemReset(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}
