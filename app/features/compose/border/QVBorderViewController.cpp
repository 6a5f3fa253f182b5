/*
 * Connects the border feature's items and photo gestures to its image processor. Selecting a
 * border item hands its model to the processor, toggling one shuffles the look, and both then ask
 * for a redraw. The processor is fetched through featureProcessor() at each use, and the actions
 * do nothing to it when there is none.
 */
#include "app/features/compose/border/QVBorderViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/storage/projects/QVSession.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "platform/foundation/Bundle.h"

std::filesystem::path QVBorderViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVBorderFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVBorderViewController::createImageProcessor() {
    auto processor =
        std::make_shared<QVBorderWithTransformProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    // The validator is given the local pointer, since this method has not yet returned the
    // processor to its caller.
    setValidator(QVFeatureContentTransformationValidator::make(processor));
    return processor;
}

// Null when there is no image processor or it is of another type, so callers test the result
// before use.
std::shared_ptr<QVBorderWithTransformProcessor> QVBorderViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVBorderWithTransformProcessor>(imageProcessor());
}

void QVBorderViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    verifyDefaultBorder();
    setUpPhotoInFrame();
}

// Ties the feature's item list to the code: the first item under "Borders" must equal
// defaultBorderModel() in all four fields, so a change to either needs the same change in the
// other. A missing model, an item of another type or an empty list each leave value null and fail
// the same assertion.
void QVBorderViewController::verifyDefaultBorder() const {
    auto processor = featureProcessor();
    auto borders = model() ? std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Borders"))
                           : nullptr;
    std::shared_ptr<QVFeatureSelectableItem> first;
    if (borders && !borders->items().empty())
        first = std::dynamic_pointer_cast<QVFeatureSelectableItem>(borders->items().front());
    auto value = first ? first->value().objectAs<QVBorderModel>() : nullptr;
    MVAssert(processor && value && value->isEqual(*processor->defaultBorderModel()),
             "First border should be equal to default border model.");
}

std::shared_ptr<QVProcessorObjectsHandler> QVBorderViewController::photoObjectsHandler() const {
    auto processor = featureProcessor();
    return processor ? processor->objectsHandler() : nullptr;
}

void QVBorderViewController::resetPhotoTransformation() {
    if (auto processor = featureProcessor()) processor->resetImageTransformation();
}

void QVBorderViewController::setFrameColor(MVVector3 color) {
    if (auto processor = featureProcessor()) processor->setColor(color);
}

void QVBorderViewController::bordersItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    // A null item casts to null and leaves here, so item->key() below has an item to read.
    if (!selectable || !processor) return;
    auto border = selectable->value().objectAs<QVBorderModel>();
    MVParameterAssert(border, "The border item %s carries no border model", item->key().c_str());
    // Compares by content, whereas setBorderModel() compares only the pointers: an equal model
    // held in another object would otherwise have its tiles loaded again.
    if (processor->borderModel() && processor->borderModel()->isEqual(*border)) return;
    processor->setBorderModel(border);
    setNeedsDisplayContent();
}

void QVBorderViewController::bordersItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    if (auto processor = featureProcessor()) processor->shuffle();
    setNeedsDisplayContent();
}

void QVBorderViewController::describe(pf::ClassDescription<QVBorderViewController>& d) {
    using C = QVBorderViewController;
    // Handlers receive a plain pf::Object, and one that is not a feature item becomes null.
    // bordersItemSelected() returns on null and bordersItemToggled() ignores its argument.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVBorderViewController>(session, navigationState);
        });
    d.handler("bordersItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.bordersItemSelected(item(o)); });
    d.handler("bordersItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.bordersItemToggled(item(o)); });
    describeFitHandlers(d);
}
