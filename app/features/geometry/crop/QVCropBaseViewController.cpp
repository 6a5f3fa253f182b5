/*
 * Runs the shared part of the crop screens: gestures that move or scale the crop rectangle, the
 * fading grid, handles and dark surround, and the accept step. The rectangle lives in the
 * processor; the screen translates touches into move calls on it and reads it back for each draw.
 * An observer on the processor's output texture swaps the canvas content and rebuilds the dark
 * overlay. Accepting covers the canvas with a snapshot, renders the final crop, and either passes
 * the new texture to the base class or restores the screen and shows an alert.
 */
#include "app/features/geometry/crop/QVCropBaseViewController.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVAssert.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "app/features/geometry/crop/QVCropProcessor.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"

namespace {

// Left and top edges belong to the rectangle, right and bottom do not, so a point on the border of
// two neighbouring regions falls into one of them only. An empty or inverted rectangle contains
// nothing.
bool cropScreenRectContains(double left, double top, double right, double bottom, pf::Point p) {
    return right > left && bottom > top && p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

// Either-order clamp.
double cropScreenClamp(double value, double a, double b) {
    // std::clamp requires ordered limits. They arrive reversed when a crop is wider than the
    // picture: 1200 on a picture of 1000 gives 600 and 399 in fixedRatioUpdateWithRect.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

QVCropBaseViewController::QVCropBaseViewController(std::shared_ptr<QVSession> session,
                                                   std::shared_ptr<QVNavigationState>)
    : QVFeatureViewController(std::move(session), nullptr) {}

QVCropBaseViewController::~QVCropBaseViewController() {
    // Ends fades still running, so their blocks are not left working on a screen that is going
    // away.
    for (auto* animation : {&gridAnimation_, &handlesAnimation_, &previewAnimation_})
        if (*animation) (*animation)->stopAnimation();
}

std::shared_ptr<QVCropProcessor> QVCropBaseViewController::featureProcessor() const {
    // Null when there is no processor or it is not a crop processor, which is why the callers test
    // the result.
    return std::dynamic_pointer_cast<QVCropProcessor>(imageProcessor());
}

void QVCropBaseViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    cropDrawer_ = std::make_shared<QVCropDrawer>();
}

const std::shared_ptr<QVObjectMovementBehavior>& QVCropBaseViewController::cropBehavior() {
    // Made on first use, because it needs the canvas. Until the canvas exists the result is null
    // and a later call tries again. The delegate comes from shared_from_this(), so this must not
    // be reached from the constructor.
    if (!cropBehavior_ && mvView()) {
        cropBehavior_ = QVObjectMovementBehavior::make(
            mvView(), QVObjectMovementBehaviorGestureTranslation | QVObjectMovementBehaviorGestureScaling);
        // Two touches are allowed so that a pan can go on during a pinch; objectTranslated handles
        // that combination.
        if (cropBehavior_->panRecognizer()) cropBehavior_->panRecognizer()->setMaximumNumberOfTouches(2);
        cropBehavior_->setDisableNavigationWhileActive(true);
        cropBehavior_->setDelegate(std::dynamic_pointer_cast<QVObjectMovementDelegate>(shared_from_this()));
    }
    return cropBehavior_;
}

// ---- The displayed texture ----

void QVCropBaseViewController::setupImageProcessorObservers() {
    QVFeatureViewController::setupImageProcessorObservers();
    auto processor = featureProcessor();
    if (!processor) return;
    // The observer holds the screen weakly, so the subscription does not keep the screen alive.
    std::weak_ptr<QVCropBaseViewController> weakSelf = self<QVCropBaseViewController>();
    outputTextureObservation_ =
        qv_observeWithInitial(*processor, "outputTexture", [weakSelf](const pf::Value&, const pf::Value& value) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            auto texture = value.isNull() ? nullptr : value.objectAs<MVTexture>();
            // A notification with the texture already on display would only replace the content by
            // itself and rebuild the overlay.
            if (texture == screen->displayedTexture_) return;
            screen->replaceFeatureTextureWith(texture);
        });
}

void QVCropBaseViewController::replaceFeatureTextureWith(const std::shared_ptr<MVTexture>& texture) {
    // Recorded first, so that a further notification for the same texture, even one raised by the
    // calls below, is recognised and dropped.
    displayedTexture_ = texture;
    setFeatureTexture(texture);
    if (!texture) return;
    if (mvView()) mvView()->replaceContentWith(texture);
    darkOverlayProcessor_ = std::make_shared<QVCropDarkOverlayProcessor>(texture, texture);
    // The overlay is new for each texture, so the current shade is carried over; otherwise a swap
    // in the middle of a fade would lose it.
    darkOverlayProcessor_->setOutsideOpacity(darkOpacity_);
}

// ---- Overlay states ----

double QVCropBaseViewController::opacityForState(QVCropOverlayState state) {
    switch (state) {
    case QVCropOverlayStateShown: return 1.0;
    case QVCropOverlayStateFaded: return 0.25;
    default: return 0.0;
    }
}

std::uint64_t QVCropBaseViewController::gridDensityForLength(double points) {
    // One cell for about 33 points, made odd and held between 3 and 9. 200 points give 6, raised
    // to 7; 50 give 1, raised to 3; 330 give 10, then 11, cut to 9.
    double n = std::floor(points / 33);
    // Written as a negated comparison so that NaN is caught along with negative values. Together
    // with the cap of 1000 this keeps the conversion to an unsigned integer in range.
    if (!(n >= 0)) n = 0;
    auto count = static_cast<std::uint64_t>(std::min(n, 1000.0));
    if (count % 2 == 0) ++count;
    return std::clamp<std::uint64_t>(count, 3, 9);
}

double QVCropBaseViewController::darkOverlayOpacity() const {
    return darkOpacity_;
}

void QVCropBaseViewController::setDarkOverlayOpacity(double opacity) {
    // Stored even when no overlay exists yet; replaceFeatureTextureWith applies it to the next
    // one.
    darkOpacity_ = opacity;
    if (darkOverlayProcessor_) darkOverlayProcessor_->setOutsideOpacity(opacity);
}

void QVCropBaseViewController::redraw() {
    if (mvView()) mvView()->setNeedsDisplay();
}

// Shared by the grid, the handles and the dark surround: `animation` is the caller's slot for its
// running fade, while `current` and `apply` read and write the opacity being faded.
void QVCropBaseViewController::fadeOpacity(std::shared_ptr<MVAnimation>& animation, double target, bool animated,
                                           bool delay, std::function<double()> current,
                                           std::function<void(double)> apply) {
    // The old fade is stopped before the start value is read. Two fades on one slot would
    // otherwise write the same opacity in turn, and the new one continues from wherever the old
    // one had got to.
    if (animation) {
        animation->stopAnimation();
        animation.reset();
    }
    const double start = current();
    if (start == target) return;
    if (!animated) {
        apply(target);
        redraw();
        return;
    }
    const double wait = delay ? kFadeDelay : 0.0;
    std::weak_ptr<QVCropBaseViewController> weakSelf = self<QVCropBaseViewController>();
    animation = MVAnimation::animationWithBlock([weakSelf, start, target, wait, apply](double, double time) {
        auto screen = weakSelf.lock();
        if (!screen) return false;
        // The delay is part of the progress: until `time` passes `wait` the clamp holds t at 0 and
        // the start value is simply applied again. At t = 1 the blend below yields the target
        // itself, and returning false then ends the animation.
        const double t = std::clamp((time - wait) / kFadeDuration, 0.0, 1.0);
        apply(t * target + (1 - t) * start);
        screen->redraw();
        return t < 1;
    });
}

void QVCropBaseViewController::setGridState(QVCropGridState state, bool animated, bool delay) {
    // The state is kept even before viewDidLoad has made the drawer; in that case no fade is
    // started.
    gridState_ = state;
    if (!cropDrawer_) return;
    auto drawer = cropDrawer_;
    fadeOpacity(gridAnimation_, opacityForState(state), animated, delay, [drawer] { return drawer->gridOpacity(); },
                [drawer](double opacity) { drawer->setGridOpacity(opacity); });
}

void QVCropBaseViewController::setHandlesState(QVCropHandlesState state, bool animated, bool delay) {
    handlesState_ = state;
    // Touch handling switches at once, ahead of the fade and even without a drawer, so fading
    // handles no longer react to a drag.
    updateBehaviorForHandlesState();
    if (!cropDrawer_) return;
    auto drawer = cropDrawer_;
    fadeOpacity(handlesAnimation_, opacityForState(state), animated, delay,
                [drawer] { return drawer->handlesOpacity(); },
                [drawer](double opacity) { drawer->setHandlesOpacity(opacity); });
}

void QVCropBaseViewController::setCropOnAccept(bool crop, bool animated, bool delay) {
    // Records the choice and fades the shade outside the crop. The crop rectangle itself stays
    // untouched until the accept.
    cropOnAccept_ = crop;
    std::weak_ptr<QVCropBaseViewController> weakSelf = self<QVCropBaseViewController>();
    fadeOpacity(previewAnimation_, crop ? kDarkOverlayOpacity : 0.0, animated, delay,
                [this] { return darkOpacity_; },
                [weakSelf](double opacity) {
                    if (auto screen = weakSelf.lock()) screen->setDarkOverlayOpacity(opacity);
                });
}

void QVCropBaseViewController::setFullScreenGrid(bool fullScreen) {
    fullScreenGrid_ = fullScreen;
    redraw();
}

void QVCropBaseViewController::updateBehaviorForHandlesState() {
    auto interaction = interactionBehavior();
    if (!interaction) return;
    auto behavior = cropBehavior();
    if (!behavior) return;
    auto provider = std::static_pointer_cast<QVFeatureInteractionProvider>(behavior);
    // Only fully shown handles take the gestures; faded and hidden ones give them up. The active
    // behavior is cleared only if it is this one, so a behavior installed by someone else stays.
    if (handlesState_ == QVCropOverlayStateShown)
        interaction->setActiveBehavior(provider);
    else if (interaction->activeBehavior() == provider)
        interaction->setActiveBehavior(nullptr);
}

// ---- Selection ----

QVCropSelection QVCropBaseViewController::selectionForPoint(pf::Point p, const pf::Rect& crop, const pf::Rect& v) {
    // Splits the visible area into a three by three board around the middle third of the crop. A
    // crop from x = 90 to 390 has its inner lines at 190 and 290. A point at x = 120 on the middle
    // row picks the left edge, and so does one at x = 20 outside the crop, so an edge can be
    // grabbed from either side.
    const pf::Rect r = crop.standardized();
    const double il = r.minX() + r.width() / 3, ir = r.maxX() - r.width() / 3;
    const double it = r.minY() + r.height() / 3, ib = r.maxY() - r.height() / 3;
    const double vl = v.minX(), vr = v.maxX(), vt = v.minY(), vb = v.maxY();
    struct Region {
        double left, top, right, bottom;
        QVCropSelection selection;
    };
    // The outer regions reach to the edges of the visible area. When the view is zoomed in so far
    // that an inner line lies outside it, the regions beyond that line turn out empty and cannot
    // match.
    const Region regions[] = {
        {0, 0, 0, 0, QVCropSelectionNone},
        {il, it, ir, ib, QVCropSelectionCenter},
        {il, vt, ir, it, QVCropSelectionTop},
        {vl, it, il, ib, QVCropSelectionLeft},
        {ir, it, vr, ib, QVCropSelectionRight},
        {il, ib, ir, vb, QVCropSelectionBottom},
        {vl, vt, il, it, QVCropSelectionTopLeft},
        {ir, vt, vr, it, QVCropSelectionTopRight},
        {vl, ib, il, vb, QVCropSelectionBottomLeft},
        {ir, ib, vr, vb, QVCropSelectionBottomRight},
    };
    for (const Region& region : regions)
        if (cropScreenRectContains(region.left, region.top, region.right, region.bottom, p)) return region.selection;
    return QVCropSelectionNone;
}

QVCropSelection QVCropBaseViewController::selectionForPoint(pf::Point point, const pf::Rect& cropRect) const {
    const cv::Rect2d v = mvView() ? mvView()->visibleContentRect() : cv::Rect2d();
    return selectionForPoint(point, cropRect, pf::Rect::make(v.x, v.y, v.width, v.height));
}

// ---- Gestures ----

void QVCropBaseViewController::beginCropGesture() {
    // A pan and a pinch can overlap and each calls this. The first opens the undo transaction and
    // the last to end closes it, so both land in one transaction. The count goes up even when
    // there is no undo behavior.
    if (openGestureTransactions_++ == 0 && processorUndoBehavior())
        processorUndoBehavior()->beginTransactionWithUndoDescription(std::nullopt);
}

void QVCropBaseViewController::endCropGesture() {
    // An end without a matching begin is ignored, which keeps the count from dropping below zero.
    if (openGestureTransactions_ == 0) return;
    if (--openGestureTransactions_ == 0 && processorUndoBehavior())
        processorUndoBehavior()->endTransactionWithRedoDescription(std::nullopt);
}

void QVCropBaseViewController::objectTranslationBeganAtLocation(pf::Point location) {
    auto processor = featureProcessor();
    if (handlesState_ != QVCropOverlayStateShown || !processor) return;
    // Marks that this pan opened a transaction. The end handler tests this flag and not the
    // handles, so the transaction is closed even if the handles were hidden during the drag.
    translating_ = true;
    beginCropGesture();
    setGridState(QVCropOverlayStateShown, true, false);
    const MVRect r = processor->cropRectangle();
    // Chosen once, at the start of the pan. Choosing again on each move could switch to another
    // edge as the rectangle shifts under the finger.
    currentSelection_ = selectionForPoint(location, pf::Rect::make(r.x, r.y, r.width, r.height));
}

void QVCropBaseViewController::objectTranslated(pf::Point d, pf::Point) {
    auto processor = featureProcessor();
    if (handlesState_ != QVCropOverlayStateShown || !processor || !translating_) return;
    // During a pinch the pan moves the whole rectangle. The selection stays on the centre for the
    // rest of this pan, so lifting one finger does not go back to dragging an edge.
    if (duringScale_) currentSelection_ = QVCropSelectionCenter;
    const MVRect before = processor->cropRectangle();
    auto& p = *processor;
    switch (currentSelection_) {
    case QVCropSelectionNone: return;
    // `d` is added to the rectangle's present position in each case, so it has to be the movement
    // since the last call, not since the start of the pan.
    case QVCropSelectionCenter: p.moveCenterTowards({p.center().x + d.x, p.center().y + d.y}); break;
    case QVCropSelectionTop: p.moveTopTowards(p.top() + d.y); break;
    case QVCropSelectionLeft: p.moveLeftTowards(p.left() + d.x); break;
    case QVCropSelectionRight: p.moveRightTowards(p.right() + d.x); break;
    case QVCropSelectionBottom: p.moveBottomTowards(p.bottom() + d.y); break;
    case QVCropSelectionTopLeft: p.moveTopLeftTowards({p.left() + d.x, p.top() + d.y}); break;
    case QVCropSelectionTopRight: p.moveTopRightTowards({p.right() + d.x, p.top() + d.y}); break;
    case QVCropSelectionBottomLeft: p.moveBottomLeftTowards({p.left() + d.x, p.bottom() + d.y}); break;
    case QVCropSelectionBottomRight: p.moveBottomRightTowards({p.right() + d.x, p.bottom() + d.y}); break;
    }
    // With a fixed ratio an edge or corner may be unable to move at all. The drag then slides the
    // whole rectangle, so it still responds. In the free ratio a blocked edge stays where it is.
    if (p.cropRectangle() == before && p.ratioPreset() != QVCropRatio(QVCropRatioFree))
        p.moveCenterTowards({p.center().x + d.x, p.center().y + d.y});
    redraw();
}

void QVCropBaseViewController::objectTranslationEndedAtLocation(pf::Point) {
    currentSelection_ = QVCropSelectionNone;
    if (!translating_) return;
    translating_ = false;
    // The grid fades out after the delay; a new gesture within that time stops this fade and
    // brings the grid back.
    setGridState(QVCropOverlayStateHidden, true, true);
    endCropGesture();
}

void QVCropBaseViewController::objectScalingBeganAtLocation(pf::Point, double) {
    if (handlesState_ != QVCropOverlayStateShown || !featureProcessor()) return;
    // Set only when the pinch is accepted, and tested at its end, so each opened transaction has
    // its matching close.
    duringScale_ = true;
    beginCropGesture();
}

void QVCropBaseViewController::objectScaled(double s, pf::Point) {
    auto processor = featureProcessor();
    if (handlesState_ != QVCropOverlayStateShown || !processor || !duringScale_) return;
    const MVRect r = processor->cropRectangle();
    // Scales about the centre. With x = 100, width 200 and s = 1.5 the centre is 200, the new
    // width 300 and the new x 50. `s` multiplies the current size, so it is the factor since the
    // last call.
    const double x = r.x + r.width / 2 - r.width * s / 2, y = r.y + r.height / 2 - r.height * s / 2;
    if (processor->ratioPreset() == QVCropRatio(QVCropRatioFree)) {
        // Both targets come from the rectangle read before the first move, so a limit met by the
        // top left corner does not shift the target of the bottom right one.
        processor->moveTopLeftTowards({x, y});
        processor->moveBottomRightTowards({x + r.width * s, y + r.height * s});
    } else {
        // Both sides are scaled by the same factor and set in one step; moving two corners
        // separately could meet different limits on each.
        fixedRatioUpdateWithRect(pf::Rect::make(x, y, r.width * s, r.height * s));
    }
    setGridState(QVCropOverlayStateShown, true, false);
    redraw();
}

void QVCropBaseViewController::objectScalingEndedAtLocation(pf::Point) {
    if (!duringScale_) return;
    duringScale_ = false;
    setGridState(QVCropOverlayStateHidden, true, true);
    endCropGesture();
}

void QVCropBaseViewController::fixedRatioUpdateWithRect(const pf::Rect& rect) {
    auto processor = featureProcessor();
    auto output = processor ? processor->outputTexture() : nullptr;
    if (!output) return;
    const cv::Size2d size = output->size();
    const double w = rect.width(), h = rect.height();
    // Keeps the centre at least half a crop away from the borders: on a picture 1000 wide a crop
    // of 300 may have its centre between 150 and 849.
    const double cx = cropScreenClamp(rect.midX(), w / 2, size.width - 1 - w / 2);
    const double cy = cropScreenClamp(rect.midY(), h / 2, size.height - 1 - h / 2);
    const double fw = std::min(size.width, w), fh = std::min(size.height, h);
    processor->setCropRectangle(MVRect{cx - fw / 2, cy - fh / 2, fw, fh});
}

// ---- Drawing ----

bool QVCropBaseViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                                          const cv::Rect2d& visibleContentRect) {
    // The base class draws the picture first. Its answer is returned unchanged when no shade is
    // needed, and otherwise tells the overlay whether the picture is already in the framebuffer.
    const bool drawn = QVFeatureViewController::mvViewDrawProcessedContent(view, texture, visibleContentRect);
    auto processor = featureProcessor();
    // The overlay was built for one texture. If the view draws another, the shade is left out so
    // that the overlay's own texture is not painted in its place.
    if (!darkOverlayProcessor_ || !processor || darkOverlayProcessor_->outsideOpacity() == 0 ||
        texture != darkOverlayProcessor_->inputTexture())
        return drawn;
    // Read from the model at each draw, so a moved rectangle needs only a redraw for the shade to
    // follow.
    darkOverlayProcessor_->setCropRectangle(processor->cropRectangle());
    darkOverlayProcessor_->setInputOnFramebuffer(drawn);
    darkOverlayProcessor_->processToFramebufferWithSize(view.framebufferSize(), visibleContentRect);
    return true;
}

MVRect QVCropBaseViewController::rectForGridOverlay() const {
    auto processor = featureProcessor();
    if (!processor) return {};
    // Only the grid can cover the whole picture; the handles are drawn at the crop rectangle in
    // either mode.
    if (fullScreenGrid_ && processor->outputTexture()) {
        const cv::Size2d size = processor->outputTexture()->size();
        return MVRect{0, 0, size.width, size.height};
    }
    return processor->cropRectangle();
}

void QVCropBaseViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                          const pf::AffineTransform& transform) {
    QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
    auto processor = featureProcessor();
    if (!cropDrawer_ || !processor) return;
    const cv::Size2d size = view.framebufferSize();
    // A fully faded layer costs no drawing. The grid goes first so that the handles lie on top of
    // it.
    if (cropDrawer_->gridOpacity() > 0) cropDrawer_->drawGridForCropRectangle(rectForGridOverlay(), size, transform);
    if (cropDrawer_->handlesOpacity() > 0)
        cropDrawer_->drawHandlesForCropRectangle(processor->cropRectangle(), size, transform);
}

// ---- Accept ----

void QVCropBaseViewController::addUncroppedSnapshotAboveMVView() {
    auto canvas = mvView();
    if (!canvas) return;
    const cv::Size2d size = canvas->framebufferSize();
    if (size.width <= 0 || size.height <= 0) return;
    auto snapshot = canvas->snapshotView();
    if (!snapshot) return;
    // Framebuffer pixels for each layout point: 2160 pixels across 1080 points give 2, so the
    // image is shown at the canvas's size. A canvas without width falls back to 1 and avoids the
    // division by zero.
    const double scale = canvas->bounds().width() > 0 ? size.width / canvas->bounds().width() : 1.0;
    // An accept that is repeated must not stack a second snapshot on the first.
    if (snapshotView_) snapshotView_->removeFromSuperview();
    snapshotView_ = pf::ImageView::make(snapshot->UIImageWithScale(scale, true));
    snapshotView_->setUserInteractionEnabled(false);
    qv_addSubview(snapshotView_, kCanvasContainer);
    (void)snapshotView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto activated = pf::LayoutConstraint::activate({
        snapshotView_->leftAnchor().constraintEqualTo(canvas->leftAnchor()),
        snapshotView_->rightAnchor().constraintEqualTo(canvas->rightAnchor()),
        snapshotView_->topAnchor().constraintEqualTo(canvas->topAnchor()),
        snapshotView_->bottomAnchor().constraintEqualTo(canvas->bottomAnchor()),
    });
    if (!activated) {
        // Not in one layout tree: the canvas's frame in the snapshot's superview.
        (void)snapshotView_->setTranslatesAutoresizingMaskIntoConstraints(true);
        if (auto superview = snapshotView_->superview())
            snapshotView_->setFrame(canvas->convertRectToView(canvas->bounds(), superview.get()));
    }
}

void QVCropBaseViewController::expandCropRectangleToLimits() {
    auto processor = featureProcessor();
    if (!processor) return;
    // The ratio is freed first, since a fixed one would tie the edges together and keep them from
    // reaching their own limits.
    processor->setRatioPreset(QVCropRatio(QVCropRatioFree));
    processor->resetCropRectangle();
    // Each edge is asked to go to the border of the picture, and the processor decides how far it
    // may follow. On a tilted picture the result can therefore be smaller than the full size.
    processor->moveTopTowards(0);
    processor->moveLeftTowards(0);
    const pf::Size size = processor->size();
    processor->moveRightTowards(size.width);
    processor->moveBottomTowards(size.height);
}

pf::Status QVCropBaseViewController::renderFinalCrop() {
    auto processor = featureProcessor();
    if (!processor) return pf::Error("QVCropBaseViewController", 0, "There is no crop to render");
    // This processor has its own accept pass, which undoes its changes on failure, so the flag
    // handling below must not be repeated for it.
    if (auto perspective = std::dynamic_pointer_cast<QVCropAndPerspectiveProcessor>(processor))
        return perspective->finishCrop();
    processor->setApplyCrop(true);
    try {
        processor->process();
    } catch (const MVGLException& error) {  // the GL layer raises a full-size texture the GPU cannot make
        // Back to editing mode, so that the next process() publishes the uncropped picture again.
        // After a success the flag stays on.
        processor->setApplyCrop(false);
        return pf::Error("QVCropBaseViewController", 0, "The cropped photo could not be made: " + error.reason());
    }
    return {};
}

void QVCropBaseViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>&) {
    lastAcceptError_.clear();
    // Taken before the render: the final pass publishes the cropped texture, the observer puts it
    // on the canvas at once, and the snapshot hides that jump.
    addUncroppedSnapshotAboveMVView();
    // With cropping switched off the same final pass is used, only with the rectangle opened as
    // far as the picture allows.
    if (!cropOnAccept_) expandCropRectangleToLimits();
    const pf::Status rendered = renderFinalCrop();
    if (!rendered) {
        lastAcceptError_ = rendered.error().localizedDescription();
        MVLogError("Crop: the accept failed: %s", lastAcceptError_.c_str());
        // The screen stays: its module comes back, the snapshot goes, the editing picture shows.
        if (!isInjectorInstalled()) createInjector();
        if (auto progress = progressAnimationBehavior()) progress->endAnimation();
        if (snapshotView_) {
            snapshotView_->removeFromSuperview();
            snapshotView_.reset();
        }
        // Asks for the content itself to be drawn again, not just the overlays, because the
        // snapshot no longer covers it.
        if (mvView()) mvView()->setNeedsDisplayContent();
        auto model = QVAlertModel::make();
        model->setKey("crop not made");
        model->setMessage(lastAcceptError_ + ". Your changes are still here.");
        model->setButtonsText({{QVAlertButtonTop, "OK"}});
        // `this->` is needed because the local alert model hides the method of the same name.
        if (auto category = this->model() ? this->model()->featureCategory() : std::nullopt)
            model->setCategory(*category);
        presentViewController(QVAlertViewController::make(model), true);
        return;
    }
    // The texture passed in is not used, since it was chosen before the final pass. That pass
    // changed the processor's output, and the observer stored the result as the feature texture.
    QVFeatureViewController::acceptChangesWithEditedTexture(featureTexture());
}
