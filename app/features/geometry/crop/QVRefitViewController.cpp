/*
 * Two sliders thin out rows and columns, a crop widget trims the result, and a painted mask guides
 * the thinning. Deselecting a slider copies its value from the processor into a member; the crop
 * and slider tools animate back to those members after painting has taken the processor to zero.
 * One animation moves the refit values and another the mask's alpha, both timed by the same
 * progress function. While the refit values move, a flag sends drawing straight to the screen, and
 * clearing it must go with a request to render the working texture again.
 */
#include "app/features/geometry/crop/QVRefitViewController.h"

#include <algorithm>

#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "platform/foundation/Bundle.h"

namespace {
// No zoom and no pan on this screen.
constexpr unsigned kRefitNoNavigation = 4;

// The share of a 0.25-second animation done at time t.
double refitAnimationProgress(double time) {
    // The clamp makes a late frame land exactly on the end: 0.1 s gives 0.4, while 0.3 s would
    // give 1.2 and is cut to 1. Both animations finish on that 1.
    return std::clamp(time / QVRefitViewController::kRefitAnimationDuration, 0.0, 1.0);
}
}  // namespace

QVRefitViewController::QVRefitViewController(std::shared_ptr<QVSession> session,
                                             std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVCropBaseViewController(std::move(session), std::move(initialNavigationState)) {}

QVRefitViewController::~QVRefitViewController() {
    // The animation blocks hold the screen weakly and would end themselves on their next frame;
    // stopping them here ends them at once.
    for (auto* animation : {&refitAnimation_, &maskAnimation_})
        if (*animation) (*animation)->stopAnimation();
}

std::filesystem::path QVRefitViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVRefitFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVRefitViewController::createImageProcessor() {
    return std::make_shared<QVCropAndRefitProcessor>(imageProcessorInputTexture(), maskTexture());
}

std::shared_ptr<QVCropAndRefitProcessor> QVRefitViewController::refitProcessor() const {
    // Null when there is no processor or it is of another type, so callers test the result before
    // using it.
    return std::dynamic_pointer_cast<QVCropAndRefitProcessor>(imageProcessor());
}

void QVRefitViewController::viewDidLoad() {
    QVCropBaseViewController::viewDidLoad();
    setupOverlays();
    setupMaskBehavior();
    // The overlay shows only while the mask is painted: the picture does not open tinted.
    setMaskVisible(false);
    if (interactionBehavior()) interactionBehavior()->setEnforcedNavigationMode(kRefitNoNavigation);
}

void QVRefitViewController::setupOverlays() {
    setCropOnAccept(true);
    setGridState(QVCropOverlayStateHidden);
    setHandlesState(QVCropOverlayStateFaded);
}

void QVRefitViewController::setupMaskBehavior() {
    auto mask = maskBehavior();
    if (!mask) return;
    // startMaskPainting later changes the brush mode but not the strength, so the strength set
    // here serves both freezing and unfreezing.
    mask->setUpdateScreenOnPaint(true);
    mask->setBrushMode(kUnfreezeBrushMode);
    mask->setBrushStrength(kRefitBrushStrength);
}

bool QVRefitViewController::isRefitAnimationRunning() const {
    // The pointer is kept after an animation ends, so a non-null pointer alone does not mean that
    // one is running.
    return refitAnimation_ && refitAnimation_->isAnimating();
}

// ---- The crop widget ----

void QVRefitViewController::showCropWidgetAnimated(bool animated) {
    setHandlesState(QVCropOverlayStateFaded, animated, false);
    setGridState(QVCropOverlayStateHidden, animated, false);
    setCropOnAccept(true, animated, false);
}

// Cropping on accept goes off together with the handles and the grid, so a rectangle the user
// cannot see is not applied. showCropWidgetAnimated turns it back on.
void QVRefitViewController::hideCropWidgetAnimated(bool animated) {
    setHandlesState(QVCropOverlayStateHidden, animated, false);
    setGridState(QVCropOverlayStateHidden, animated, false);
    setCropOnAccept(false, animated, false);
}

// ---- Item handlers ----

void QVRefitViewController::cropSelected() {
    // Coming from mask painting the processor stands at zero rows and columns, so the saved values
    // are brought back first. Coming from a slider whose value was saved, nothing differs and no
    // animation starts.
    animateRefitToRows(rowsToDecimate_, colsToDecimate_);
    setHandlesState(QVCropOverlayStateShown, true, false);
    setGridState(QVCropOverlayStateShown, true, false);
}

void QVRefitViewController::cropDeselected() {
    setHandlesState(QVCropOverlayStateFaded, true, false);
    setGridState(QVCropOverlayStateHidden, true, false);
}

void QVRefitViewController::horizontalSelected() {
    // Both values are restored, not just the columns, because painting set both to zero.
    // verticalSelected does the same for the same reason.
    animateRefitToRows(rowsToDecimate_, colsToDecimate_);
}

void QVRefitViewController::verticalSelected() {
    animateRefitToRows(rowsToDecimate_, colsToDecimate_);
}

void QVRefitViewController::horizontalDeselected() {
    auto processor = refitProcessor();
    // While an animation runs the processor holds a value on the way. Halfway from 0 back to 30
    // columns it holds 15, and saving that would lose the 30.
    if (!processor || isRefitAnimationRunning()) return;
    colsToDecimate_ = processor->colsToDecimate();
}

void QVRefitViewController::verticalDeselected() {
    auto processor = refitProcessor();
    if (!processor || isRefitAnimationRunning()) return;
    rowsToDecimate_ = processor->rowsToDecimate();
}

void QVRefitViewController::valueChangeBegan() {
    hideCropWidgetAnimated(false);
}

void QVRefitViewController::valueChangeEnded() {
    // A new slider value changes the size of the refitted picture, so the old rectangle no longer
    // fits it. It is reset before the widget fades back in, so that the handles appear in their
    // new place.
    if (auto processor = refitProcessor()) processor->resetCropRectangle();
    showCropWidgetAnimated(true);
}

void QVRefitViewController::startMaskPainting(std::uint64_t brushMode) {
    // Only the processor goes to zero; rowsToDecimate_ and colsToDecimate_ keep their values. With
    // 30 columns saved, painting shows the full picture and selecting a slider or the crop tool
    // later returns to 30.
    animateRefitToRows(0, 0);
    auto mask = maskBehavior();
    if (mask && interactionBehavior()) interactionBehavior()->setActiveBehavior(mask);
    if (mask) mask->setBrushMode(brushMode);
    hideCropWidgetAnimated(true);
    showMask();
}

void QVRefitViewController::freezeSelected() {
    startMaskPainting(kFreezeBrushMode);
}

void QVRefitViewController::unfreezeSelected() {
    startMaskPainting(kUnfreezeBrushMode);
}

void QVRefitViewController::freezeDeselected() {
    // Clearing the active behaviour ends painting. The refit values are not restored here: that is
    // left to the handler of the tool selected next.
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
    showCropWidgetAnimated(true);
    hideMask();
}

// ---- Animations ----

void QVRefitViewController::finishRefitAnimationScreenDrawing() {
    // Does nothing unless an animation was cut short, since the last frame of a completed one
    // clears the flag itself.
    if (!refitAnimationDrawsScreen_) return;
    refitAnimationDrawsScreen_ = false;
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVRefitViewController::animateRefitToRows(double rows, double columns) {
    // The old animation must stop before the new one starts, or both would write rows and columns
    // in turn. The new one starts from wherever the old one left the processor.
    if (refitAnimation_) refitAnimation_->stopAnimation();
    // A stopped animation may have left the working texture behind the screen.
    finishRefitAnimationScreenDrawing();
    auto processor = refitProcessor();
    if (!processor) return;
    const double r0 = processor->rowsToDecimate(), c0 = processor->colsToDecimate();
    // Returning here is safe for the screen only because the interrupted animation was already
    // finished off above.
    if (r0 == rows && c0 == columns) return;
    // The block is kept by an animation that this screen owns, so a strong pointer in it would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<QVRefitViewController> weakSelf = self<QVRefitViewController>();
    refitAnimation_ = MVAnimation::animationWithBlock([weakSelf, rows, columns, r0, c0](double, double time) {
        auto screen = weakSelf.lock();
        if (!screen) return false;
        auto processor = screen->refitProcessor();
        if (!processor) return false;
        const double p = refitAnimationProgress(time);
        // Linear blend from the start value to the target: from 0 to 40 rows, 0.125 s gives p =
        // 0.5 and 20 rows. At p = 1 the start value drops out and the target itself is set.
        processor->setRowsToDecimate(p * rows + (1 - p) * r0);
        processor->setColsToDecimate(p * columns + (1 - p) * c0);
        // The crop follows the recomposed rectangle of the new values. The frames on the way are
        // drawn straight to the screen; the last one re-processes the full size once.
        processor->resetCropRectangle();
        // False on the last frame, which both clears the flag and ends the animation through the
        // return value. The flag is set before the redraw request, so the draw that follows takes
        // the matching path.
        const bool more = p < 1;
        screen->refitAnimationDrawsScreen_ = more;
        if (auto view = screen->mvView()) {
            if (more)
                view->setNeedsDisplay();
            else
                view->setNeedsDisplayContent();
        }
        return more;
    });
}

void QVRefitViewController::setMaskVisible(bool visible, bool animated) {
    // The wish is recorded even when there is no processor to colour, and a running fade is
    // stopped so that two fades never write the alpha together.
    maskVisible_ = visible;
    if (maskAnimation_) maskAnimation_->stopAnimation();
    auto processor = refitProcessor();
    if (!processor) return;
    const float a1 = visible ? processor->defaultMaskColor().w : 0.0f;
    const MVVector4 start = processor->maskColor();
    // The fade starts from the present alpha, not from 0 or the full value, so reversing one
    // midway causes no jump. It still takes the whole 0.25 s, however short the way left.
    const float a0 = start.w;
    if (a0 == a1) return;
    if (!animated) {
        processor->setMaskColor(MVVector4{start.x, start.y, start.z, a1});
        redraw();
        return;
    }
    std::weak_ptr<QVRefitViewController> weakSelf = self<QVRefitViewController>();
    maskAnimation_ = MVAnimation::animationWithBlock([weakSelf, a0, a1](double, double time) {
        auto screen = weakSelf.lock();
        if (!screen) return false;
        auto processor = screen->refitProcessor();
        if (!processor) return false;
        const float p = static_cast<float>(refitAnimationProgress(time));
        // The colour is read again on each frame and only its alpha replaced, so a change of red,
        // green or blue during the fade is kept.
        const MVVector4 color = processor->maskColor();
        processor->setMaskColor(MVVector4{color.x, color.y, color.z, p * a1 + (1 - p) * a0});
        screen->redraw();
        return p < 1;
    });
}

// ---- Drawing ----

bool QVRefitViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                                       const cv::Rect2d& visibleContentRect) {
    // When processing to the screen is already on, it was switched on elsewhere and must stay on,
    // so this path leaves it alone. The code below can therefore switch it off without looking up
    // its earlier state.
    if (!refitAnimationDrawsScreen_ || processToScreen())
        return QVCropBaseViewController::mvViewDrawProcessedContent(view, texture, visibleContentRect);
    // The base draws the processor's screen pass while processing to the screen is on.
    setProcessToScreen(true);
    const bool drawn = QVCropBaseViewController::mvViewDrawProcessedContent(view, texture, visibleContentRect);
    setProcessToScreen(false);
    return drawn;
}

void QVRefitViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                       const pf::AffineTransform& transform) {
    auto processor = refitProcessor();
    // The mask is left out when its alpha is zero and while the rows and columns are moving.
    if (processor && processor->maskColor().w > 0 && !isRefitAnimationRunning()) {
        const cv::Size2d size = view.framebufferSize();
        const cv::Rect2d visible = view.visibleContentRect();
        processor->drawOverlayOnFramebufferWithSize(pf::Size{size.width, size.height},
                                                    pf::Rect::make(visible.x, visible.y, visible.width, visible.height));
    }
    // Called last, so the base's own overlay lands on top of the mask tint.
    QVCropBaseViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
}

void QVRefitViewController::describe(pf::ClassDescription<QVRefitViewController>& d) {
    using C = QVRefitViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVRefitViewController>(session, navigationState);
        });
    d.handler("cropSelected", [](C& c) { c.cropSelected(); });
    d.handler("cropDeselected", [](C& c) { c.cropDeselected(); });
    d.handler("horizontalSelected", [](C& c) { c.horizontalSelected(); });
    d.handler("verticalSelected", [](C& c) { c.verticalSelected(); });
    d.handler("horizontalDeselected", [](C& c) { c.horizontalDeselected(); });
    d.handler("verticalDeselected", [](C& c) { c.verticalDeselected(); });
    // Registers four keys, such as "horizontalValueChangeBegan". Both sliders share the handlers
    // because these only deal with the crop widget and do not depend on which value moved.
    for (const char* key : {"horizontal", "vertical"}) {
        d.handler(std::string(key) + "ValueChangeBegan", [](C& c) { c.valueChangeBegan(); });
        d.handler(std::string(key) + "ValueChangeEnded", [](C& c) { c.valueChangeEnded(); });
    }
    d.handler("freezeSelected", [](C& c) { c.freezeSelected(); });
    d.handler("unfreezeSelected", [](C& c) { c.unfreezeSelected(); });
    d.handler("freezeDeselected", [](C& c) { c.freezeDeselected(); });
    // Leaving either brush needs the same steps, so both keys lead to one method.
    d.handler("unfreezeDeselected", [](C& c) { c.freezeDeselected(); });
}
