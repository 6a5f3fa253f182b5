/*
 * Connects the crop screen's toolbar items to the crop processor and to the overlay that draws
 * handles and grid. Item actions arrive by name through the handlers registered at the end; they
 * change the processor, the overlay state, or both, and then ask for a redraw. Cropping and
 * straightening share a single grid, so each sets its own density when selected. The handle colour
 * follows the processor's ratio preset by observation, whichever route changed it.
 */
#include "app/features/geometry/crop/QVCropViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/foundation/Bundle.h"

namespace {
// The perspective processor's fill mode: a straightened picture fills the frame.
constexpr std::uint64_t kCropFillMode = 1;
}  // namespace

QVCropViewController::QVCropViewController(std::shared_ptr<QVSession> session,
                                           std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVCropBaseViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVCropViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVCropFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVCropViewController::createImageProcessor() {
    // cropProcessor() casts back to this type, so creating another kind here would make it return
    // null and turn the tool actions into no-ops.
    return std::make_shared<QVCropAndPerspectiveProcessor>(imageProcessorInputTexture(), kCropFillMode);
}

std::shared_ptr<QVCropAndPerspectiveProcessor> QVCropViewController::cropProcessor() const {
    // Null when there is no processor yet or it has another type; callers test for that.
    return std::dynamic_pointer_cast<QVCropAndPerspectiveProcessor>(imageProcessor());
}

std::vector<std::uint64_t> QVCropViewController::hiddenStateBarItems() const {
    return {QVStateBarItemCompare};
}

void QVCropViewController::viewDidLoad() {
    QVCropBaseViewController::viewDidLoad();
    setupOverlays();
    // The colour method does nothing without a drawer, so this call covers a preset observation
    // that ran before the drawer existed.
    setHandlesColorForRatio();
}

void QVCropViewController::setupOverlays() {
    setCropOnAccept(true);
    setGridState(QVCropOverlayStateShown);
    setHandlesState(QVCropOverlayStateShown);
}

void QVCropViewController::setupImageProcessorObservers() {
    QVCropBaseViewController::setupImageProcessorObservers();
    auto processor = cropProcessor();
    if (!processor) return;
    // The screen holds the observation, and the observation holds the callback. A strong reference
    // captured here could keep the screen alive through its own member.
    std::weak_ptr<QVCropViewController> weakSelf = self<QVCropViewController>();
    ratioObservation_ = qv_observeWithInitial(*processor, "ratioPreset", [weakSelf](const pf::Value&, const pf::Value&) {
        if (auto screen = weakSelf.lock()) screen->setHandlesColorForRatio();
    });
}

void QVCropViewController::setHandlesColorForRatio() {
    auto processor = cropProcessor();
    if (!processor || !cropDrawer()) return;
    // The present opacity is carried into the new colour, so recolouring does not undo a faded
    // state. Handles are white for a free ratio and bluish for a locked one.
    const float opacity = static_cast<float>(cropDrawer()->handlesOpacity());
    const bool free = processor->ratioPreset() == QVCropRatio(QVCropRatioFree);
    cropDrawer()->setHandlesColor(free ? MVVector4{1, 1, 1, opacity} : MVVector4{0.4f, 0.4f, 1, opacity});
    redraw();
}

void QVCropViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVCropBaseViewController::categorySelected(category);
    // The leading null test matters: if the key path yields no collection, the cast gives null,
    // which would equal a null category. The crop overlay is then toned down only when the tools
    // list is open with nothing selected in it.
    if (category && model() && category == std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Tools")) &&
        !selectedItem())
        cropDeselected();
}

void QVCropViewController::fixedRatiosItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    // Restores the crop grid and shows the handles. The next line hides the grid again, so
    // choosing a ratio ends with handles visible and no grid.
    cropSelected();
    setGridState(QVCropOverlayStateHidden, true, true);
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = cropProcessor();
    // An item that is null or not selectable leaves here, so the assertion message below can use
    // item->key().
    if (!selectable || !processor) return;
    auto ratio = pf::Boxing<QVCropRatio>::unbox(selectable->value());
    MVParameterAssert(ratio.has_value(), "The ratio item %s carries no crop ratio", item->key().c_str());
    // Picking the active ratio again keeps the rectangle and needs no redraw.
    if (*ratio == processor->ratioPreset()) return;
    processor->setRatioPreset(*ratio);
    redraw();
}

void QVCropViewController::fixedRatiosItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    cropSelected();
    setGridState(QVCropOverlayStateHidden, true, true);
    auto processor = cropProcessor();
    if (!processor) return;
    // The one-argument form also resets the rectangle, since one shaped for 4:3 does not suit 3:4.
    // With the Free preset the ratio stays 0, but the flag still flips.
    processor->setInverseRatio(!processor->inverseRatio());
    redraw();
}

void QVCropViewController::vFlipSelected() {
    // Unlike a turn, a flip does not process here; the view is only marked for display.
    if (auto processor = cropProcessor()) processor->flipVertically();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVCropViewController::hFlipSelected() {
    if (auto processor = cropProcessor()) processor->flipHorizontally();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVCropViewController::rotateSelected() {
    if (auto processor = cropProcessor()) {
        processor->rotateClockwise();
        // The turn gives a new working picture: the canvas takes it now.
        processor->process();
    }
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVCropViewController::cropSelected() {
    // Straightening may have left another number of lines in the shared drawer, so the density is
    // set back before the grid is shown.
    setupGridForCrop();
    setHandlesState(QVCropOverlayStateShown);
    setGridState(QVCropOverlayStateShown);
}

void QVCropViewController::cropDeselected() {
    // The handles stay faintly visible after cropping ends, while the grid goes away completely.
    setHandlesState(QVCropOverlayStateFaded, true, false);
    setGridState(QVCropOverlayStateHidden, true, false);
}

void QVCropViewController::setupGridForCrop() {
    if (!cropDrawer()) return;
    cropDrawer()->setGridColumns(3);
    cropDrawer()->setGridRows(3);
}

void QVCropViewController::straightenSelected() {
    // The reverse of cropping: handles are hidden because the rectangle is not being dragged, and
    // the grid remains as a faint guide.
    setHandlesState(QVCropOverlayStateHidden);
    setGridState(QVCropOverlayStateFaded);
    setupGridForStraighten();
}

void QVCropViewController::straightenDeselected() {
    setHandlesState(QVCropOverlayStateFaded, true, false);
    setGridState(QVCropOverlayStateHidden, true, false);
}

void QVCropViewController::setupGridForStraighten() {
    auto processor = cropProcessor();
    // The output texture is tested too, because its size is read and divided by below.
    if (!processor || !cropDrawer() || !mvView() || !processor->outputTexture()) return;
    const MVRect r = processor->cropRectangle();
    const cv::Size2d size = processor->outputTexture()->size();
    const pf::Rect bounds = mvView()->bounds();
    // Scales each side of the rectangle to view units and takes the shorter one. A 500 x 300 crop
    // of a 1000 x 750 picture in a 400 x 300 view gives 200 and 120, so the density is chosen for
    // 120. The absolute values allow for rectangles stored with negative sides.
    const double length = std::min(std::abs(r.width) / size.width * bounds.width(),
                                   std::abs(r.height) / size.height * bounds.height());
    const std::uint64_t count = gridDensityForLength(length);
    // One count serves both directions, giving as many columns as rows whatever the shape of the
    // crop.
    cropDrawer()->setGridColumns(count);
    cropDrawer()->setGridRows(count);
}

void QVCropViewController::describe(pf::ClassDescription<QVCropViewController>& d) {
    using C = QVCropViewController;
    // Handlers receive a plain object; one that is not a feature item becomes null, which the
    // ratio actions tolerate.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVCropViewController>(session, navigationState);
        });
    d.handler("fixedRatiosItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.fixedRatiosItemSelected(item(o)); });
    d.handler("fixedRatiosItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.fixedRatiosItemToggled(item(o)); });
    // A flip or turn tapped again while selected does it again.
    d.handler("vFlipSelected", [](C& c) { c.vFlipSelected(); });
    // Selected and toggled share one action for flips and turns, whereas the ratio items above use
    // the second tap to swap width and height.
    d.handler("vFlipToggled", [](C& c) { c.vFlipSelected(); });
    d.handler("hFlipSelected", [](C& c) { c.hFlipSelected(); });
    d.handler("hFlipToggled", [](C& c) { c.hFlipSelected(); });
    d.handler("rotateSelected", [](C& c) { c.rotateSelected(); });
    d.handler("rotateToggled", [](C& c) { c.rotateSelected(); });
    // Crop and straighten are modes rather than one-off actions, so they are paired with a
    // deselect handler that tones the overlay down again.
    d.handler("cropSelected", [](C& c) { c.cropSelected(); });
    d.handler("cropDeselected", [](C& c) { c.cropDeselected(); });
    d.handler("straightenSelected", [](C& c) { c.straightenSelected(); });
    d.handler("straightenDeselected", [](C& c) { c.straightenDeselected(); });
}
