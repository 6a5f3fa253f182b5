/*
 * Switches the crop overlay of a perspective screen between three states. At rest the handles are
 * faded, the grid is hidden and accepting crops; while a slider or a resting finger is held, a
 * dense grid replaces the handles and cropping is off; in the crop tool the handles and a three by
 * three grid are fully shown. Sliders and the long press share the same pair of show and hide
 * methods. The crop tool disables the long press for as long as it is selected, so the two cannot
 * compete for the overlay.
 */
#include "app/features/geometry/crop/QVSkewViewController.h"

#include <cmath>

#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"

namespace {
// The perspective processor's fit mode: the corrected picture shrinks to fit the frame.
constexpr std::uint64_t kSkewFitMode = 0;
// No zoom and no pan on this screen.
constexpr unsigned kSkewNoNavigation = 4;
}  // namespace

QVSkewViewController::QVSkewViewController(std::shared_ptr<QVSession> session,
                                           std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVCropBaseViewController(std::move(session), std::move(initialNavigationState)) {}

QVSkewViewController::~QVSkewViewController() {
    // The recognizer was added to the view by this screen, so it is taken off again here. Either
    // pointer may be null, as setupLongPressGesture makes no recognizer without a view.
    if (longPress_ && mvView()) mvView()->removeGestureRecognizer(longPress_.get());
}

std::filesystem::path QVSkewViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVSkewFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVSkewViewController::createImageProcessor() {
    return std::make_shared<QVCropAndPerspectiveProcessor>(imageProcessorInputTexture(), kSkewFitMode);
}

std::shared_ptr<QVCropAndPerspectiveProcessor> QVSkewViewController::cropProcessor() const {
    return std::dynamic_pointer_cast<QVCropAndPerspectiveProcessor>(imageProcessor());
}

void QVSkewViewController::viewDidLoad() {
    QVCropBaseViewController::viewDidLoad();
    setupOverlays();
    setupLongPressGesture();
    if (interactionBehavior()) interactionBehavior()->setEnforcedNavigationMode(kSkewNoNavigation);
}

void QVSkewViewController::setupOverlays() {
    setFullScreenGrid(true);
    setCropOnAccept(true);
    setGridState(QVCropOverlayStateHidden);
    setHandlesState(QVCropOverlayStateFaded);
}

void QVSkewViewController::setupLongPressGesture() {
    if (!mvView()) return;
    // The handler holds the screen weakly, since the screen owns the recognizer and a strong
    // pointer would keep both alive. shared_from_this below needs the screen to be held by a
    // shared_ptr already, so this cannot be called from the constructor.
    std::weak_ptr<QVSkewViewController> weakSelf = self<QVSkewViewController>();
    longPress_ = pf::LongPressGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        if (auto screen = weakSelf.lock()) screen->longPress(recognizer);
    });
    longPress_->setMinimumPressDuration(kLongPressDuration);
    longPress_->setDelegate(std::dynamic_pointer_cast<pf::GestureRecognizerDelegate>(shared_from_this()));
    mvView()->addGestureRecognizer(longPress_);
}

void QVSkewViewController::longPress(pf::GestureRecognizer& recognizer) {
    // A cancelled press must restore the overlay just as an ended one does, or the grid would stay
    // and cropping would remain off. Other states leave the overlay as it is.
    switch (recognizer.state()) {
    case pf::GestureRecognizerState::Began: showPerspectiveGrid(); break;
    case pf::GestureRecognizerState::Ended:
    case pf::GestureRecognizerState::Cancelled: hidePerspectiveGrid(); break;
    default: break;
    }
}

bool QVSkewViewController::gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                                         pf::GestureRecognizer& other) {
    // True as soon as one of the two is the long press, so a resting finger does not shut out
    // other gestures. Any other pair gets false.
    return &recognizer == longPress_.get() || &other == longPress_.get();
}

void QVSkewViewController::valueChangeBegan() {
    showPerspectiveGrid();
}

void QVSkewViewController::valueChangeEnded() {
    hidePerspectiveGrid();
    if (auto processor = cropProcessor()) {
        // The rectangle is grown over the picture as the slider left it.
        processor->process();
        // The order matters: resetting before processing would fit the rectangle to the picture as
        // it was before the slider's last change.
        processor->resetCropRectangle();
    }
    redraw();
}

void QVSkewViewController::showPerspectiveGrid() {
    // The density is set before the grid becomes visible, because the crop tool may have left it
    // at three by three.
    setupGridForPerspective();
    setHandlesState(QVCropOverlayStateHidden);
    setGridState(QVCropOverlayStateFaded);
    setCropOnAccept(false);
}

void QVSkewViewController::hidePerspectiveGrid() {
    // Returns to the resting state. The grid's column and row counts stay as they are, since both
    // ways of showing the grid set their own counts first.
    setCropOnAccept(true, true, false);
    setHandlesState(QVCropOverlayStateFaded, true, false);
    setGridState(QVCropOverlayStateHidden);
}

void QVSkewViewController::setupGridForPerspective() {
    if (!cropDrawer() || !mvView()) return;
    const pf::Rect bounds = mvView()->bounds();
    // Columns follow the width and rows the height, measured anew at each showing, so a resized
    // canvas gets a matching grid.
    cropDrawer()->setGridColumns(gridDensityForLength(bounds.width()));
    cropDrawer()->setGridRows(gridDensityForLength(bounds.height()));
}

void QVSkewViewController::cropSelected() {
    setFullScreenGrid(false);
    // Without this, a finger held for 0.05 s while dragging a handle would call
    // showPerspectiveGrid, which hides the handles and turns cropping off.
    if (longPress_) longPress_->setEnabled(false);
    setupGridForCrop();
    setHandlesState(QVCropOverlayStateShown, true, false);
    setGridState(QVCropOverlayStateShown, true, false);
}

void QVSkewViewController::cropDeselected() {
    if (longPress_) longPress_->setEnabled(true);
    setHandlesState(QVCropOverlayStateFaded, true, false);
    setGridState(QVCropOverlayStateHidden);
    // Set after the grid is told to hide, so the full-screen layout is not applied to a grid still
    // meant to be shown.
    setFullScreenGrid(true);
}

void QVSkewViewController::setupGridForCrop() {
    if (!cropDrawer()) return;
    cropDrawer()->setGridColumns(3);
    cropDrawer()->setGridRows(3);
}

void QVSkewViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) {
    // Accepting may come while a slider or finger still holds the grid open, which has cropping
    // off, so it is forced on here. The black fill is also set before the base takes over; until
    // then this class leaves transparent areas unfilled for the checkerboard.
    setCropOnAccept(true);
    if (auto processor = cropProcessor()) processor->setColorForTransparentAreas(MVVector3{0, 0, 0});
    QVCropBaseViewController::acceptChangesWithEditedTexture(texture);
}

void QVSkewViewController::describe(pf::ClassDescription<QVSkewViewController>& d) {
    using C = QVSkewViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVSkewViewController>(session, navigationState);
        });
    // Four sliders with two keys each make eight handlers, all leading to the same pair of
    // methods.
    for (const char* key : {"horizontal", "vertical", "distort", "straighten"}) {
        d.handler(std::string(key) + "ValueChangeBegan", [](C& c) { c.valueChangeBegan(); });
        d.handler(std::string(key) + "ValueChangeEnded", [](C& c) { c.valueChangeEnded(); });
    }
    d.handler("cropSelected", [](C& c) { c.cropSelected(); });
    d.handler("cropDeselected", [](C& c) { c.cropDeselected(); });
}
