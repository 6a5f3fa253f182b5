/*
 * Paints strokes straight into the feature texture, which serves as canvas and as output at once,
 * so showing a stroke takes only a redraw. Picking a brush item goes to the base for the brush
 * itself and then prepares a matching overlay holder; opening the brush controls hands the sliders
 * the processor, the adjust models and that holder. The last tool item picked is kept as shared
 * state: it decides whether brush controls are available and which tool comes back when they
 * close. A replaced processor passes its brush on through configureProcessor.
 */
#include "app/features/brushes/screens/QVDirectPaintingViewController.h"

#include <exception>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/brushes/QVBrushControlProvider.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelListProvider.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

namespace {
constexpr const char* kDirectPaintingBrushesKeyPath = "Brushes";
constexpr const char* kDirectPaintingBrushToolKeyPath = "Tools.Brush";
constexpr const char* kDirectPaintingEraseToolKeyPath = "Tools.Erase";

bool directPaintingIsBrushControlCollection(const QVFeatureItemPtr& item) {
    return std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item) != nullptr;
}
}  // namespace

QVDirectPaintingViewController::QVDirectPaintingViewController(std::shared_ptr<QVSession> session,
                                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVBrushesBaseViewController(std::move(session), std::move(initialNavigationState)) {}

std::shared_ptr<QVDirectPaintingProcessor> QVDirectPaintingViewController::directPaintingProcessor() const {
    return std::dynamic_pointer_cast<QVDirectPaintingProcessor>(imageProcessor());
}

// --- Canvas and processor.

std::shared_ptr<MVTexture> QVDirectPaintingViewController::createCanvasTexture() {
    imageProcessorInputTexture()->cloneTo(featureTexture());
    return featureTexture();
}

std::shared_ptr<MVImageProcessor> QVDirectPaintingViewController::createImageProcessor() {
    auto processor = std::make_shared<QVDirectPaintingProcessor>(imageProcessorInputTexture(), featureTexture());
    // directPaintingProcessor() still returns the processor being replaced here, because the new
    // one has not been returned to the framework yet; on the first build it is null and nothing is
    // carried over.
    configureProcessor(*processor, directPaintingProcessor());
    return processor;
}

void QVDirectPaintingViewController::configureProcessor(QVDirectPaintingProcessor& processor,
                                                        const std::shared_ptr<QVDirectPaintingProcessor>& old) {
    if (!old || !old->brush()) return;
    const double opacity = old->brushOpacity();
    // A brush that cannot be made again is logged, and the new processor keeps its own.
    if (auto model = qv_currentModel(*old->brush())) (void)processor.configureBrushWithModel(model);
    // Set last, so that the opacity in use wins over any the model may bring: a brush at 0.4 stays
    // at 0.4 after the swap. It is carried over even when the model could not be configured.
    processor.setBrushOpacity(opacity);
}

void QVDirectPaintingViewController::canvasBehaviorResetToInitialState(QVCanvasBehavior&) {
    // Overwrites the painted pixels with the input, which gives the canvas its state before the
    // first stroke. The copy goes into the same texture object, so the canvas behaviour and the
    // processor go on using it.
    imageProcessorInputTexture()->cloneTo(featureTexture());
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVDirectPaintingViewController::canvasBehaviorStrokeChangedRotatedRects(
    QVCanvasBehavior&, const std::vector<std::shared_ptr<MVRotatedRect>>&) {
    if (mvView()) mvView()->setNeedsDisplay();
}

// --- Brushes and their overlay.

bool QVDirectPaintingViewController::brushesItemSelected(const QVFeatureItemPtr& item) {
    if (!QVBrushesBaseViewController::brushesItemSelected(item)) return false;
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto wrapper = selectable ? selectable->value().objectAs<QVBrushWrapperModel>() : nullptr;
    MVAssert(wrapper, "The brush item's value must be a QVBrushWrapperModel");
    // A new holder replaces the old one instead of being changed in place, so the brush controls
    // receive it only when it is next set as their provider, in itemSelected or
    // brushControlItemCollectionSelected.
    customBrushOverlayModelProvider_ =
        std::make_shared<QVBrushOverlayModelHolder>(brushOverlayModelUpdatedWithModel(wrapper->brushOverlayModel()));
    return true;
}

std::shared_ptr<QVBrushOverlayModel> QVDirectPaintingViewController::brushOverlayModelUpdatedWithModel(
    const std::shared_ptr<QVBrushOverlayModel>& model) {
    auto defaults = defaultBrushOverlayModel();
    // Without defaults there is no overlay, even for a brush with its own model; without a model
    // of its own the brush shares the defaults object itself.
    if (!model || !defaults) return defaults;
    // Both come from the application's shipped files; a pair that does not fit (a file edited by
    // hand) leaves the brush without an overlay panel.
    auto merged = QVBrushOverlayModel::modelFromModel(*defaults, *model);
    if (!merged) {
        MVLogError("The brush's overlay does not fit the defaults; it shows none: %s",
                   merged.error().localizedDescription().c_str());
        return nullptr;
    }
    return std::move(merged).value();
}

namespace {
// None, with a logged error naming the file, for a file that cannot be read.
std::shared_ptr<QVBrushOverlayModel> directPaintingBundleOverlayModel(const char* name) {
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    if (!loader) loader = std::make_shared<QVMTLLoader>();
    return loader->modelNamed<QVBrushOverlayModel>(name);
}
}  // namespace

std::shared_ptr<QVBrushOverlayModel> QVDirectPaintingViewController::defaultBrushOverlayModel() {
    // Only a successful load is kept; after a failed one the member stays null and the next call
    // tries the file again.
    if (!defaultBrushOverlayModel_) defaultBrushOverlayModel_ = directPaintingBundleOverlayModel("QVBrushOverlayDefaultModel");
    return defaultBrushOverlayModel_;
}

std::shared_ptr<QVBrushOverlayModel> QVDirectPaintingViewController::directPaintingDefaultsMergedWithModelNamed(
    const char* name) {
    // The qualified name bypasses virtual dispatch. A subclass can override
    // defaultBrushOverlayModel by calling this method, and an unqualified call would then recurse
    // without end. The merged result is not cached here, so an override that wants to load once
    // has to keep it.
    auto defaults = QVDirectPaintingViewController::defaultBrushOverlayModel();
    auto own = directPaintingBundleOverlayModel(name);
    if (!defaults || !own) return nullptr;
    auto merged = QVBrushOverlayModel::modelFromModel(*defaults, *own);
    if (!merged) {
        MVLogError("The overlay defaults %s do not fit the direct painting defaults; the brushes show none: %s", name,
                   merged.error().localizedDescription().c_str());
        return nullptr;
    }
    return std::move(merged).value();
}

QVFeatureItemPtr QVDirectPaintingViewController::firstBrushItem() const {
    auto brushes = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath(kDirectPaintingBrushesKeyPath));
    MVAssert(brushes, "The feature model has no brushes");
    // Every brush may have been left out when the model was read (their tips are missing).
    return brushes->items().empty() ? nullptr : brushes->items().front();
}

const std::shared_ptr<QVBrushParameterAdjustModelListProvider>&
QVDirectPaintingViewController::customAdjustModelProvider() {
    // Built from the strip on the first call and kept, so later changes to the items are not
    // picked up. With three brushes of which the second has no mappings, the provider gets two
    // models, in strip order; an empty strip gives an empty list.
    if (customAdjustModelProvider_) return customAdjustModelProvider_;
    auto brushes = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath(kDirectPaintingBrushesKeyPath));
    MVAssert(brushes, "The feature model has no \"Brushes\" collection");
    auto device = pf::Device::currentDevice();
    MVAssert(device, "No device profile");
    pf::Array models;
    for (const auto& item : brushes->items()) {
        auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
        MVAssert(selectable, "The brush item %s is not selectable", item ? item->keyPath().c_str() : "(null)");
        auto wrapper = selectable->value().objectAs<QVBrushWrapperModel>();
        MVAssert(wrapper && wrapper->brushModel(), "The brush item %s holds no brush wrapper", item->keyPath().c_str());
        if (!wrapper->brushAdjustWrapperModel()) continue;
        auto adjust = wrapper->brushAdjustWrapperModel()->modelForDevice(*device);
        MVAssert(adjust, "No adjust model for the device");
        const auto& identifier = wrapper->brushModel()->identifier();
        MVAssert(identifier && !adjust->identifier(),
                 "A brush with adjust mappings has an identifier, and its mappings have none");
        // The device's model carries no identifier, so a new one is built from its dictionary with
        // the brush's added; that ties each set of mappings to its brush and leaves the item's own
        // model as it was.
        pf::Dictionary values = adjust->dictionaryValue();
        values.set(pf::Value("identifier"), pf::Value(*identifier));
        auto identified = pf::Model::withDictionary(adjust->objectClass(), values);
        MVAssert(identified.ok(), "Could not create brush adjust model.");
        models.push_back(pf::Value(std::static_pointer_cast<pf::Object>(std::move(identified).value())));
    }
    customAdjustModelProvider_ = std::make_shared<QVBrushParameterAdjustModelListProvider>(pf::Value(std::move(models)));
    return customAdjustModelProvider_;
}

// --- Tools and brush controls.

bool QVDirectPaintingViewController::brushControlAvailable() const {
    return !mostRecentlySelectedPaintingItem_ || mostRecentlySelectedPaintingItem_->keyPath() != kDirectPaintingEraseToolKeyPath;
}

void QVDirectPaintingViewController::setMostRecentlySelectedPaintingItem(QVFeatureItemPtr item) {
    // Picking the same item again notifies nobody. A real change also reaches observers of
    // "brushControlAvailable" through the dependent key declared in describe.
    if (item == mostRecentlySelectedPaintingItem_) return;
    changeValue("mostRecentlySelectedPaintingItem", [&] { mostRecentlySelectedPaintingItem_ = std::move(item); });
}

void QVDirectPaintingViewController::itemSelected(const QVFeatureItemPtr& item) {
    QVBrushesBaseViewController::itemSelected(item);
    if (directPaintingIsBrushControlCollection(item)) {
        auto processor = imageProcessor();
        // Both interfaces are checked before the processor becomes the sliders' target, so a
        // processor of the wrong kind stops here and not later when a slider moves.
        MVAssert(dynamic_cast<QVBrushControlProvider*>(processor.get()), "The processor must adopt QVBrushControlProvider");
        MVAssert(dynamic_cast<QVVisualizableBrushProvider*>(processor.get()),
                 "The processor must adopt QVVisualizableBrushProvider");
        setBrushControlTargetObject(processor);
        setBrushParameterAdjustModelProvider(customAdjustModelProvider());
        setBrushOverlayModelProvider(customBrushOverlayModelProvider_);
    } else if (item->keyPath() == kDirectPaintingBrushToolKeyPath || item->keyPath() == kDirectPaintingEraseToolKeyPath) {
        // Only the two tool items are remembered. Sliders and brush items pass through here
        // without replacing the stored one, so closing the controls can still return to the
        // eraser.
        setMostRecentlySelectedPaintingItem(item);
    }
}

void QVDirectPaintingViewController::itemDeselected(const QVFeatureItemPtr& item) {
    QVBrushesBaseViewController::itemDeselected(item);
    // Leaving a brush slider goes back to painting with the brush.
    if (directPaintingIsBrushControlCollection(item->visualContainerItem())) setMode(kModeBrush);
}

void QVDirectPaintingViewController::brushControlItemCollectionSelected() {
    QVBrushesBaseViewController::brushControlItemCollectionSelected();
    // Set after the base call so that this screen's holder is the one left in place; it is null
    // until a brush has been picked.
    setBrushOverlayModelProvider(customBrushOverlayModelProvider_);
    // The sliders act on the brush, so opening them after the eraser leaves mode 2 for mode 1; the
    // remembered eraser item is untouched.
    setMode(kModeBrush);
}

QVFeatureItemPtr QVDirectPaintingViewController::paintingItemToRestore() const {
    // Before any tool item was picked there is nothing to go back to: the brush tool, which the
    // screen paints with from the start.
    if (mostRecentlySelectedPaintingItem_) return mostRecentlySelectedPaintingItem_;
    return model()->itemForKeyPath(kDirectPaintingBrushToolKeyPath);
}

void QVDirectPaintingViewController::brushControlItemCollectionDeselected() {
    QVBrushesBaseViewController::brushControlItemCollectionDeselected();
    // After the framework has finished the deselection in progress.
    std::weak_ptr<QVDirectPaintingViewController> weakSelf = self<QVDirectPaintingViewController>();
    // The weak pointer lets the screen go away before the block runs. The item to restore is read
    // inside the block, so it reflects a tool picked in the meantime.
    pf::DispatchQueue::main()->async([weakSelf] {
        auto screen = weakSelf.lock();
        if (!screen) return;
        if (auto item = screen->paintingItemToRestore()) screen->selectItem(item);
    });
}

void QVDirectPaintingViewController::describe(pf::ClassDescription<QVDirectPaintingViewController>& d) {
    using C = QVDirectPaintingViewController;
    d.property("mostRecentlySelectedPaintingItem",
               [](const C& c) { return std::static_pointer_cast<pf::Object>(c.mostRecentlySelectedPaintingItem()); });
    d.property("brushControlAvailable", [](const C& c) { return c.brushControlAvailable(); });
    d.dependentKey("brushControlAvailable", {"mostRecentlySelectedPaintingItem"});
    // The call is virtual, so a subclass's override runs; an object that is no feature item
    // arrives as null and fails the base's parameter assertion.
    d.handler("brushesItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& item) {
        c.brushesItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}
