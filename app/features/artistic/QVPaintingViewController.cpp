/*
 * Turns taps on the painting items and events of the colour picker into changes of the painting
 * processor. The item handlers share one path: fetch the processor, take the model out of the
 * item, stop if either is missing or nothing would change, then set it and ask the view for a
 * content update. The picker's drag takes a lighter path that only redraws. describe() ties the
 * methods to the handler names.
 */
#include "app/features/artistic/QVPaintingViewController.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVPickedColor.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"

namespace {
// Two casts, each of which may give null: the item must be a selectable one, and the object it
// carries must be a Model. A null item also comes out as null, so callers need just one test.
template <class Model>
std::shared_ptr<Model> paintingItemModel(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!selectable) return nullptr;
    return std::dynamic_pointer_cast<Model>(selectable->value().asObject());
}
}  // namespace

QVPaintingViewController::QVPaintingViewController(std::shared_ptr<QVSession> session,
                                                   std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVPaintingViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVPaintingFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVPaintingViewController::createImageProcessor() {
    return std::make_shared<QVPaintingProcessor>(imageProcessorInputTexture(), featureTexture(), maskTexture());
}

// Null while there is no processor or when it is of another class, so the item handlers test the
// result before use.
std::shared_ptr<QVPaintingProcessor> QVPaintingViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVPaintingProcessor>(imageProcessor());
}

void QVPaintingViewController::surfaceItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    auto canvas = paintingItemModel<QVPaintingCanvasModel>(item);
    // The comparison is by value: a different item carrying an equal canvas also counts as the one
    // in use. Without this return, a repeated tap would throw away the depth the user had set.
    if (!processor || !canvas || processor->canvas()->isEqual(*canvas)) return;
    processor->setCanvas(canvas);
    processor->setDepth(processor->maxDepth() / 2);
    mvView()->setNeedsDisplayContent();
}

void QVPaintingViewController::styleItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    auto stylization = paintingItemModel<QVPaintingStylizationModel>(item);
    if (!processor || !stylization || processor->stylization()->isEqual(*stylization)) return;
    processor->setStylization(stylization);
    mvView()->setNeedsDisplayContent();
}

void QVPaintingViewController::styleItemToggled(const QVFeatureItemPtr&) {
    auto processor = featureProcessor();
    if (!processor) return;
    // There is no next value after the last, FlipXY, and the empty result then wraps to the
    // lowest. Repeated taps go None, FlipX, FlipY, FlipXY, None.
    const auto next = processor->samplingTransform().enumWithNextValue();
    processor->setSamplingTransform(next ? *next : QVPaintingSamplingTransform::enumWithLowestValue());
    mvView()->setNeedsDisplayContent();
}

void QVPaintingViewController::canvasColorSelected() {
    if (auto item = selectedColorItem()) showColorPickerForItem(item);
}

void QVPaintingViewController::canvasColorDeselected() { hideColorPicker(); }

void QVPaintingViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    // The colour's alpha is dropped here; three float components are passed on.
    const MVVector3 rgb{float(color.red), float(color.green), float(color.blue)};
    if (qv_setPickedColorOnProcessor(*this, featureProcessor().get(), pf::Boxing<MVVector3>::box(rgb)))
        mvView()->setNeedsDisplay();
}

void QVPaintingViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    // The drag redraws without updating the content, so the update is requested here, before the
    // base handles the end of the drag.
    mvView()->setNeedsDisplayContent();
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVPaintingViewController::describe(pf::ClassDescription<QVPaintingViewController>& d) {
    using C = QVPaintingViewController;
    // An object of another class becomes a null item, which the two selection handlers ignore; the
    // toggle handler does not look at its item.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVPaintingViewController>(session, navigationState);
        });
    d.handler("surfaceItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.surfaceItemSelected(item(o)); });
    d.handler("styleItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.styleItemSelected(item(o)); });
    d.handler("styleItemToggled:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.styleItemToggled(item(o)); });
    d.handler("canvasColorSelected", [](C& c) { c.canvasColorSelected(); });
    d.handler("canvasColorDeselected", [](C& c) { c.canvasColorDeselected(); });
}
