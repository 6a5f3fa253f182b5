/*
 * Shows a content texture through two stacked subviews: a GL view that draws the frames, and below
 * it a navigation view that supplies the visible rectangle and the gesture recognizers, which are
 * attached to the GL view. Nothing is drawn until setup has supplied a context and a texture;
 * settings made earlier are kept in fields and applied then. Redraw requests collect changed
 * rectangles and flags and mark the GL view, which later calls back to have the frame drawn. That
 * callback compares the state with a record of the last screen frame to redraw either the whole
 * framebuffer or a box around the changes. Snapshots and drawing to a given framebuffer go through
 * the same frame code.
 */
#include "MVEngine/view/MVView.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVViewPixelGrid.h"
#include "MVEngine/view/MVViewReducedCopyRebuild.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace {

cv::Rect2d cvRect(const pf::Rect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

pf::Rect pfRect(const cv::Rect2d& r) {
    return pf::Rect::make(r.x, r.y, r.width, r.height);
}

}  // namespace

// A null screen stands for the main screen. The constructor dereferences its screen at once, so
// direct construction needs a non-null one.
std::shared_ptr<MVView> MVView::make(const pf::Rect& frame, std::shared_ptr<pf::Screen> screen) {
    return std::make_shared<MVView>(frame, screen ? std::move(screen) : pf::Screen::mainScreen());
}

MVView::MVView(const pf::Rect& frame, std::shared_ptr<pf::Screen> screen) : View(frame), screen_(std::move(screen)) {
    // Called here rather than passed to the base constructor, because screen_ is initialised after
    // the base.
    View::setContentScaleFactor(screen_->scale());
}

MVView::~MVView() {
    redrawObservation_.reset();
    // setupWithContext() stores the context before it builds anything, so without one there are no
    // subviews or drawers to take down.
    if (!context_) return;
    // GL objects go with the context they belong to.
    auto previous = MVGLContext::currentContext();
    if (previous != context_) MVGLContext::setCurrentContext(context_);
    // The queue's redraw is cancelled or waited for before its levels and the content go.
    displayCopyRebuild_.reset();
    pixelGrid_.reset();
    backgroundDrawer_.reset();
    checkerboardTexture_.reset();
    backgroundTexture_.reset();
    rectDrawer_.reset();
    displayCopyFirstLevel_ = {};
    displayCopyDeeperLevels_ = {};
    displayCopyLevels_.clear();
    contentFbo_.reset();
    contentTexture_.reset();
    if (navigationView_) navigationView_->removeFromSuperview();
    navigationView_.reset();
    // The GL view is let go while its context is still current. That is the condition on which
    // MVEAGLView leaves its render target to the next view of the same size.
    if (eaglView_) eaglView_->removeFromSuperview();
    eaglView_.reset();
    if (previous != context_) MVGLContext::setCurrentContext(previous);
    context_.reset();
}

// Needs a view owned by a shared_ptr: shared_from_this() throws otherwise, so neither the
// constructor nor the destructor can use it. Setup, which calls it for delegates and observers,
// must therefore run after make() has returned.
std::shared_ptr<MVView> MVView::self() {
    return std::static_pointer_cast<MVView>(shared_from_this());
}

// Setup ------------------------------------------------------------------------------------------

void MVView::setupWithContext(const std::shared_ptr<MVGLContext>& context, const std::shared_ptr<MVTexture>& texture,
                              std::optional<MVViewNavigationState> state) {
    MVParameterAssert(context);
    MVParameterAssert(texture);
    // The context doubles as the mark that setup has run. A second call changes nothing, even with
    // another texture; replaceContentWith() is the way to change the content later.
    if (context_) return;
    context_ = context;
    if (!context_->isSetAsCurrentContext()) MVGLContext::setCurrentContext(context_);
    contentTexture_ = texture;
    // The texture is shown as given: with no rectangle pending, the first frame does not ask the
    // draw delegate to update it.
    contentRectToUpdate_ = pf::Rect::null();
    // The order matters. The navigation view is inserted relative to the GL view and its
    // recognizers are moved onto it, so the GL view comes first.
    setupEAGLView();
    setupNavigationView(std::move(state));
    setupContentFbo();
    setupRectDrawer();
    setupBackground();
    setupPixelGrid();
    observeRedrawRequests();
    setNeedsDisplay();
}

// Runs at setup and again from layoutSubviews() for each change of bounds, replacing the GL view.
// The second time a navigation view exists, and the new GL view must go back above it.
void MVView::setupEAGLView() {
    MVAssert(context_, "Could not set up MVEAGLView when MVGLContext is nil");
    auto eaglView = MVEAGLView::make(bounds(), context_, contentScaleFactor());
    if (eaglView_) eaglView_->removeFromSuperview();
    eaglView_ = eaglView;
    eaglView_->setDelegate(self());
    eaglView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    eaglView_->setMultipleTouchEnabled(true);
    if (navigationView_)
        insertSubviewAbove(eaglView_, navigationView_.get());
    else
        addSubview(eaglView_);
    // layoutSubviews() compares the bounds with this value, so layouts that leave them unchanged
    // keep the GL view and its recognizers.
    mostRecentlyUsedEaglViewFrame_ = bounds();
}

void MVView::setupNavigationView(std::optional<MVViewNavigationState> state) {
    // The setters below pass on values that were perhaps set before this view existed; until now
    // they were held in fields alone.
    navigationView_ = MVViewNavigationView::make(bounds(), contentTexture_->size(), std::move(state), screen_);
    navigationView_->setDelegate(self());
    navigationView_->setMode(navigationMode_);
    navigationView_->setContentInset(contentInset_);
    navigationView_->setMaxZoomScale(maxZoomScale_);
    navigationView_->setDoubleTapLevels(doubleTapLevels_);
    navigationView_->setDoubleTapZoomFactor(doubleTapZoomFactor_);
    // A factor set before setup applies as the other settings do.
    navigationView_->setMinZoomScaleFactor(minZoomScaleFactor_);
    navigationView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    insertSubviewBelow(navigationView_, eaglView_.get());
    // Must follow the creation of the GL view, since moveRecognizer() attaches nothing without
    // one.
    readNavigationRecognizers();
}

// The framebuffer over the content texture is the one updateContent() binds for the draw delegate;
// frames themselves go to the framebuffer bound by the caller.
void MVView::setupContentFbo() {
    contentFbo_ = MVFboPool::currentPool()->fboWithTexture(contentTexture_);
}

void MVView::setupRectDrawer() {
    rectDrawer_ = MVRectDrawer::drawerWithSourceTexture(contentTexture_);
}

void MVView::setupBackground() {
    // White, with grey squares at the origin and diagonally from it.
    const int n = static_cast<int>(kPixelsPerCheckerboardSquare);
    cv::Mat checkerboard(2 * n, 2 * n, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    checkerboard(cv::Rect(0, 0, n, n)).setTo(cv::Scalar(193, 193, 193, 255));
    checkerboard(cv::Rect(n, n, n, n)).setTo(cv::Scalar(193, 193, 193, 255));
    checkerboardTexture_ = MVTexture::textureWithImage(checkerboard);
    const cv::Vec4b background = backgroundColor() ? mv_cvVector(*backgroundColor()) : cv::Vec4b(0, 0, 0, 0);
    // One texel, repeated over the framebuffer, lets a plain colour take the same drawing path as
    // the checkerboard. Without a background colour it is transparent black. setBackgroundColor()
    // later recolours this texture in place.
    backgroundTexture_ = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(background)));
    // Drawn over the framebuffer from the texture rectangle of the same pixels, they tile.
    for (const auto& texture : {checkerboardTexture_, backgroundTexture_}) {
        texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
        texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        texture->setWrap(GL_REPEAT);
    }
    backgroundDrawer_ =
        MVRectDrawer::drawerWithSourceTexture(checkerboardPattern_ ? checkerboardTexture_ : backgroundTexture_);
}

void MVView::setupPixelGrid() {
    pixelGrid_ = std::make_shared<MVViewPixelGrid>(contentTexture_->size());
    // The grid is built anew for each content texture, so the limit has to be handed over each
    // time.
    pixelGrid_->setMaxZoomScale(maxZoomScale_);
}

void MVView::observeRedrawRequests() {
    // Held weakly: the view keeps the observation token, so a strong capture in the block could
    // keep the view alive for as long as the observation lasts.
    std::weak_ptr<MVView> weak = self();
    redrawObservation_.reset();
    redrawObservation_ = pf::NotificationCenter::defaultCenter()->addObserver(
        MVViewSetNeedsDisplayNotification, self(), [weak](const pf::Notification&) {
            auto view = weak.lock();
            if (view && view->eaglView_) view->eaglView_->setNeedsDisplay();
        });
}

// The parts tied to the old texture or its size are rebuilt, while the GL view and the backgrounds
// stay. The record of the last frame names another texture from now on, so partialFrameBox() asks
// for a whole frame.
void MVView::replaceContentWith(const std::shared_ptr<MVTexture>& texture) {
    MVParameterAssert(texture);
    contentTexture_ = texture;
    // Before setup the texture waits for it; setup builds the rest around it.
    if (!context_) return;
    setupContentFbo();
    setupRectDrawer();
    setupPixelGrid();
    navigationView_->setContentSize(texture->size());
}

void MVView::layoutSubviews() {
    View::layoutSubviews();
    if (!context_ || bounds() == mostRecentlyUsedEaglViewFrame_) return;
    // The GL view that touches in progress landed on is about to be replaced, so the delegate is
    // told to stop first.
    if (auto delegate = touchDelegate()) delegate->mvViewStopTouchHandling(*this);
    // The recognizers move over to the new GL view.
    const auto recognizers = eaglView_->gestureRecognizers();
    for (const auto& recognizer : recognizers) eaglView_->removeGestureRecognizer(recognizer.get());
    setupEAGLView();
    for (const auto& recognizer : recognizers) eaglView_->addGestureRecognizer(recognizer);
}

// Recognizers ------------------------------------------------------------------------------------

void MVView::readNavigationRecognizers() {
    setPanGestureRecognizer(navigationView_->panGestureRecognizer());
    setPinchGestureRecognizer(navigationView_->pinchGestureRecognizer());
    setDoubleTapGestureRecognizer(navigationView_->doubleTapGestureRecognizer());
}

// Either side may be null: without `from` the new recognizer is just added, without `to` the old
// one is just removed.
void MVView::moveRecognizer(const std::shared_ptr<pf::GestureRecognizer>& from,
                            const std::shared_ptr<pf::GestureRecognizer>& to) {
    if (!eaglView_) return;
    if (from) eaglView_->removeGestureRecognizer(from.get());
    if (to) eaglView_->addGestureRecognizer(to);
}

void MVView::setPanGestureRecognizer(std::shared_ptr<pf::PanGestureRecognizer> pan) {
    // The check lets readNavigationRecognizers() run at any time: a recognizer that has not
    // changed stays attached instead of being removed and added again.
    if (pan == pan_) return;
    moveRecognizer(pan_, pan);
    pan_ = std::move(pan);
}

void MVView::setPinchGestureRecognizer(std::shared_ptr<pf::PinchGestureRecognizer> pinch) {
    if (pinch == pinch_) return;
    moveRecognizer(pinch_, pinch);
    pinch_ = std::move(pinch);
}

void MVView::setDoubleTapGestureRecognizer(std::shared_ptr<pf::TapGestureRecognizer> doubleTap) {
    if (doubleTap == doubleTap_) return;
    moveRecognizer(doubleTap_, doubleTap);
    doubleTap_ = std::move(doubleTap);
}

// The sets passed in are ignored; the current recognizers are read from the navigation view
// itself.
void MVView::navigationGestureRecognizersDidChange(const MVGestureRecognizerSet&, const MVGestureRecognizerSet&) {
    readNavigationRecognizers();
}

// Redraw requests --------------------------------------------------------------------------------

void MVView::requestRedraw() {
    // Makes partialFrameBox() refuse a partial frame. The flag stays set until
    // eaglViewDrawInRect() has drawn.
    fullFrameRequested_ = true;
    requestContentRedraw();
}

// Leaves fullFrameRequested_ alone, so a frame asked for in this way may be drawn in part. A
// posted request comes back through the observer of observeRedrawRequests(), which then marks the
// GL view.
void MVView::requestContentRedraw() {
    // While animations run, the redraw goes through a notification that screens may observe.
    if (MVAnimation::isAnyAnimationRunning())
        pf::NotificationCenter::defaultCenter()->post(MVViewSetNeedsDisplayNotification, self());
    else if (eaglView_)
        eaglView_->setNeedsDisplay();
}

void MVView::setNeedsDisplay() {
    requestRedraw();
}

// Feeds two rectangles with different lives: contentRectToUpdate_ is what the draw delegate must
// paint into the texture and is taken by updateContent(); frameContentRect_ is what the next
// screen frame must show again and is cleared after that frame. With content of 100 by 100, a
// request for (90, 90, 20, 20) is clipped to (90, 90, 10, 10). A request wholly outside the
// content adds nothing but still asks for a display.
void MVView::setNeedsDisplayContentInRect(const cv::Rect2d& rect) {
    const pf::Rect clipped = pfRect(rect).intersection(pf::Rect{{0, 0}, {contentSize().width, contentSize().height}});
    if (!clipped.isNull()) {
        contentRectToUpdate_ = contentRectToUpdate_.isNull() ? clipped : contentRectToUpdate_.unionWith(clipped);
        frameContentRect_ = frameContentRect_.isNull() ? clipped : frameContentRect_.unionWith(clipped);
    }
    requestContentRedraw();
}

void MVView::contentDidChangeInRect(const cv::Rect2d& rect) {
    // For content that has already changed: unlike setNeedsDisplayContentInRect(), this does not
    // ask the draw delegate to paint anything, and an empty rectangle asks for no display either.
    if (!contentTexture_) return;
    const pf::Rect clipped = pfRect(rect).intersection(pf::Rect{{0, 0}, {contentSize().width, contentSize().height}});
    if (clipped.isNull() || clipped.isEmpty()) return;
    frameContentRect_ = frameContentRect_.isNull() ? clipped : frameContentRect_.unionWith(clipped);
    // The reduced copy follows the declared rectangle when it is the copy of this texture and was
    // drawn; a change seen later that no declaration or update accounts for draws all of it.
    if (displayCopySource_.lock() == contentTexture_) {
        // Each part of the copy follows the change only if it accounted for everything up to the
        // generation last seen. If it stands at A and A was last seen, the rectangle takes it to
        // the new generation B; if it stands at an older one, it is left there and the mismatch
        // shows later.
        for (ReducedCopy* copy : {&displayCopyFirstLevel_, &displayCopyDeeperLevels_}) {
            const std::string& expected = copy->accountedGenerationID;
            if (!expected.empty() && expected == contentGenerationSeen_)
                copy->addChangedRect(cvRect(clipped), contentTexture_->generationID());
        }
    }
    addChangedRectToRebuild(cvRect(clipped), contentGenerationSeen_);
    // Moved on last, because the comparisons above and the rebuild need the generation from before
    // this change.
    contentGenerationSeen_ = contentTexture_->generationID();
    requestContentRedraw();
}

void MVView::setNeedsDisplayContent() {
    // Replaces any smaller pending rectangle. frameContentRect_ needs no update, since
    // requestRedraw() asks for the whole frame anyway. Without content the rectangle is empty and
    // updateContent() drops it.
    contentRectToUpdate_ = pf::Rect{{0, 0}, {contentSize().width, contentSize().height}};
    requestRedraw();
}

// Navigation -------------------------------------------------------------------------------------

std::optional<MVViewNavigationState> MVView::navigationState() const {
    if (!navigationView_) return std::nullopt;
    return navigationView_->state();
}

void MVView::navigateToStateOfView(const MVView& other) {
    if (!navigationView_ || !other.navigationView_) return;
    // The state is taken over only between views of equal bounds size and equal content size;
    // otherwise the call does nothing.
    if (bounds().size != other.bounds().size || contentSize() != other.contentSize()) return;
    navigationView_->navigateToState(*other.navigationState());
}

void MVView::setNavigationMode(unsigned mode) {
    // A guard against re-entry, not between threads: a touch delegate told of the change below may
    // set the mode again, and that nested call is ignored.
    if (isNavigationModeLocked_) return;
    isNavigationModeLocked_ = true;
    navigationMode_ = mode;
    if (navigationView_) navigationView_->setMode(mode);
    updateForwardCallsToTouchDelegate();
    isNavigationModeLocked_ = false;
}

void MVView::setForwardTouchesToDelegate(bool forward) {
    // A flag separate from the navigation mode's, so a delegate called during a mode change can
    // still set forwarding, and the other way round.
    if (isForwardTouchesToDelegateLocked_) return;
    isForwardTouchesToDelegateLocked_ = true;
    forwardTouchesToDelegate_ = forward;
    updateForwardCallsToTouchDelegate();
    isForwardTouchesToDelegateLocked_ = false;
}

// The wish in forwardTouchesToDelegate_ survives mode changes but takes effect in these two modes
// alone. With the wish set, leaving them detaches the delegate, and coming back attaches it again
// without another call to setForwardTouchesToDelegate().
void MVView::updateForwardCallsToTouchDelegate() {
    setForwardCallsToTouchDelegate(forwardTouchesToDelegate_ && (navigationMode_ == MVViewNavigationModeTwoFingers ||
                                                                 navigationMode_ == MVViewNavigationModeNone));
}

void MVView::setForwardCallsToTouchDelegate(bool forward) {
    if (forward == forwardCallsToTouchDelegate_) return;
    // Stored before the delegate is called and even when there is none; setTouchDelegate() then
    // attaches a delegate that arrives later.
    forwardCallsToTouchDelegate_ = forward;
    auto delegate = touchDelegate();
    if (!delegate) return;
    if (forward)
        delegate->mvViewAttachedToDelegate(*this);
    else
        delegate->mvViewDetachedFromDelegate(*this);
}

void MVView::setTouchDelegate(const std::shared_ptr<MVViewTouchDelegate>& delegate) {
    auto current = touchDelegate();
    if (current == delegate) return;
    // Attach and detach calls stay paired: the old delegate is detached before the new one is
    // stored and attached, and neither is called while forwarding is off.
    if (forwardCallsToTouchDelegate_ && current) current->mvViewDetachedFromDelegate(*this);
    touchDelegate_ = delegate;
    if (forwardCallsToTouchDelegate_ && delegate) delegate->mvViewAttachedToDelegate(*this);
}

void MVView::setContentInset(const pf::EdgeInsets& inset) {
    MVParameterAssert(std::isfinite(inset.top) && std::isfinite(inset.left) && std::isfinite(inset.bottom) &&
                          std::isfinite(inset.right),
                      "A content inset must be finite, got {%g, %g, %g, %g}", inset.top, inset.left, inset.bottom,
                      inset.right);
    contentInset_ = inset;
    if (navigationView_) navigationView_->setContentInset(inset);
}

void MVView::setMaxZoomScale(double scale) {
    MVParameterAssert(std::isfinite(scale), "A maximum zoom scale must be finite, got %g", scale);
    maxZoomScale_ = std::max(scale, 0.0);
    if (pixelGrid_) pixelGrid_->setMaxZoomScale(scale);
    if (navigationView_) navigationView_->setMaxZoomScale(scale);
}

void MVView::setMinZoomScaleFactor(double factor) {
    MVParameterAssert(std::isfinite(factor), "A minimum zoom factor must be finite, got %g", factor);
    minZoomScaleFactor_ = factor;
    if (navigationView_) navigationView_->setMinZoomScaleFactor(factor);
}

void MVView::setDoubleTapZoomFactor(double factor) {
    MVParameterAssert(std::isfinite(factor), "A double-tap zoom factor must be finite, got %g", factor);
    doubleTapZoomFactor_ = factor;
    if (navigationView_) navigationView_->setDoubleTapZoomFactor(factor);
}

void MVView::setDoubleTapLevels(unsigned levels) {
    doubleTapLevels_ = levels;
    if (navigationView_) navigationView_->setDoubleTapLevels(levels);
}

// The rectangle is passed on as received, without the scaling visibleContentRect() applies.
// Navigation moves the whole picture, hence a full redraw.
void MVView::didNavigateToRect(const pf::Rect& rect) {
    if (auto delegate = navigationDelegate()) delegate->mvViewDidNavigateToRect(rect);
    requestRedraw();
}

void MVView::userPanned() {
    if (auto delegate = navigationDelegate()) delegate->mvViewUserPanned();
}

void MVView::userPinched() {
    if (auto delegate = navigationDelegate()) delegate->mvViewUserPinched();
}

void MVView::userDoubleTapped() {
    if (auto delegate = navigationDelegate()) delegate->mvViewUserDoubleTapped();
}

// Geometry ---------------------------------------------------------------------------------------

double MVView::contentScaleFactor() const {
    return screen_->scale();
}

// The argument is ignored: the scale always follows the screen.
void MVView::setContentScaleFactor(double) {
    View::setContentScaleFactor(screen_->scale());
}

cv::Size2d MVView::contentSize() const {
    return contentTexture_ ? contentTexture_->size() : cv::Size2d(0, 0);
}

// Converts the navigation view's rectangle to content pixels. At a scale of 2, (10, 20, 100, 50)
// becomes (20, 40, 200, 100).
cv::Rect2d MVView::visibleContentRect() const {
    if (!navigationView_) return {};
    const pf::Rect r = navigationView_->visibleContentRect();
    const double s = contentScaleFactor();
    return {r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s};
}

cv::Size2d MVView::framebufferSize() const {
    if (!eaglView_) return {0, 0};
    const cv::Size size = eaglView_->drawableSize();
    return {static_cast<double>(size.width), static_cast<double>(size.height)};
}

double MVView::zoomScale() const {
    return navigationView_ ? navigationView_->zoomScale() : 0;
}

std::shared_ptr<pf::View> MVView::viewForContentCoordinates() const {
    return navigationView_ ? navigationView_->viewForContentCoordinates() : nullptr;
}

// Maps content pixels to framebuffer pixels, with y counted from the top: first the rectangle's
// corner moves to the origin, then its size is stretched to the framebuffer's. For the rectangle
// (100, 50, 200, 100) and a framebuffer of 400 by 200, the point (150, 75) goes to (50, 25) and
// then to (100, 50). The rectangle's width and height are divisors and must not be zero.
pf::AffineTransform MVView::transformForVisibleContentRect(const cv::Rect2d& rect) const {
    const cv::Size2d framebuffer = framebufferSize();
    return pf::AffineTransform::makeTranslation(-rect.x, -rect.y)
        .concatenating(
            pf::AffineTransform::makeScale(framebuffer.width / rect.width, framebuffer.height / rect.height));
}

// Looks ------------------------------------------------------------------------------------------

MVVector4 MVView::backgroundColorVector() const {
    return backgroundColor() ? mv_mvVector(*backgroundColor()) : MVVector4{0, 0, 0, 0};
}

void MVView::setBackgroundColor(std::optional<pf::Color> color) {
    View::setBackgroundColor(color);
    // Before setup there is no texture to clear; setupBackground() reads the colour then.
    // Afterwards partialFrameBox() notices the new colour and has the next frame drawn whole.
    if (backgroundTexture_) backgroundTexture_->clearWithColor(backgroundColorVector());
}

void MVView::setCheckerboardPattern(bool checkerboard) {
    checkerboardPattern_ = checkerboard;
    if (backgroundDrawer_)
        backgroundDrawer_->setSourceTexture(checkerboard ? checkerboardTexture_ : backgroundTexture_);
}

// While detached, updateContent() drops pending rectangles without calling the draw delegate.
void MVView::detachFbo() {
    contentFbo_.reset();
}

void MVView::reattachFbo() {
    if (contentTexture_) setupContentFbo();
}

// Touches ----------------------------------------------------------------------------------------

void MVView::touchesBegan(const pf::TouchList& touches, pf::Event* event) {
    if (navigationView_) navigationView_->cancelBogusScrollviewPanGesture();
    View::touchesBegan(touches, event);
    if (auto delegate = touchDelegate(); delegate && forwardCallsToTouchDelegate_)
        delegate->mvViewTouchesBegan(*this, touches, event);
}

void MVView::touchesMoved(const pf::TouchList& touches, pf::Event* event) {
    View::touchesMoved(touches, event);
    if (auto delegate = touchDelegate(); delegate && forwardCallsToTouchDelegate_)
        delegate->mvViewTouchesMoved(*this, touches, event);
}

void MVView::touchesEnded(const pf::TouchList& touches, pf::Event* event) {
    View::touchesEnded(touches, event);
    if (auto delegate = touchDelegate(); delegate && forwardCallsToTouchDelegate_)
        delegate->mvViewTouchesEnded(*this, touches, event);
}

void MVView::touchesCancelled(const pf::TouchList& touches, pf::Event* event) {
    View::touchesCancelled(touches, event);
    if (auto delegate = touchDelegate(); delegate && forwardCallsToTouchDelegate_)
        delegate->mvViewTouchesCancelled(*this, touches, event);
}

void MVView::simulateTouchesOfPhase(pf::TouchPhase phase) {
    // The handlers run with an empty touch list and a null event, so a touch delegate must cope
    // with both. Other phases do nothing.
    const pf::TouchList none;
    switch (phase) {
        case pf::TouchPhase::Began:
            touchesBegan(none, nullptr);
            break;
        case pf::TouchPhase::Moved:
            touchesMoved(none, nullptr);
            break;
        case pf::TouchPhase::Ended:
            touchesEnded(none, nullptr);
            break;
        case pf::TouchPhase::Cancelled:
            touchesCancelled(none, nullptr);
            break;
        default:
            break;
    }
}

// Frames -----------------------------------------------------------------------------------------

void MVView::eaglViewDrawInRect(MVEAGLView&, const pf::Rect&) {
    const cv::Size2d framebuffer = framebufferSize();
    if (framebuffer != previousFramebufferSize_) {
        previousFramebufferSize_ = framebuffer;
        if (auto delegate = framebufferDelegate()) delegate->mvViewFramebufferChangedToSize(*this, framebuffer);
    }
    // Read after the framebuffer delegate has run, so that navigation it changes counts in this
    // frame.
    const cv::Rect2d visible = visibleContentRect();
    const std::optional<cv::Rect2d> box = partialFrameBox(framebuffer, visible);
    context_->executeAndPreserveState([&](MVGLContext& context) {
        context.setRenderingToScreen(true);
        // Cleared before the first pass so that a set flag afterwards belongs to this frame. If a
        // second pass is needed, the pending content rectangle was already taken in the first.
        displayCopyDrawnInFull_ = false;
        drawFrame(framebuffer, box);
        // Content changed beyond the rectangles asked for: the whole frame shows it.
        if (box && displayCopyDrawnInFull_) drawFrame(framebuffer);
    });
    auto delegate = drawDelegate();
    const std::shared_ptr<MVTexture> alternative = delegate ? delegate->alternativeContentTexture() : nullptr;
    // Describes what is now on screen, for partialFrameBox() to compare with next time. The
    // framebuffer pointer serves for comparison alone, and the content is held weakly, so the
    // record keeps no texture alive.
    lastScreenFrame_ = ScreenFrame{framebuffer,
                                   visible,
                                   eaglView_ ? eaglView_->framebuffer().get() : nullptr,
                                   alternative ? alternative : contentTexture_,
                                   backgroundColorVector(),
                                   contentTransparency_};
    // Cleared after drawing, since partialFrameBox() needed both values; snapshotView() and
    // drawToFbo() leave them for the next screen frame.
    frameContentRect_ = pf::Rect::null();
    fullFrameRequested_ = false;
    if (contentTexture_) contentGenerationSeen_ = contentTexture_->generationID();
    // The colour is about to be presented; only what is not shown may be dropped.
    MVFbo::invalidateAttachmentsOfBoundFramebuffer({GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
}

void MVView::drawFrame(cv::Size2d framebufferSize, std::optional<cv::Rect2d> box) {
    // Comes before any scissor box is set here, because GL's scissor applies to whichever
    // framebuffer is bound and would cut the delegate's drawing into the content texture.
    updateContent();
    const cv::Rect2d visible = visibleContentRect();
    context_->executeAndPreserveState([&](MVGLContext& context) {
        if (box) {
            context.setScissorTestEnabled(true);
            context.setScissorBox(*box);
        }
        // A clear obeys the scissor, so with a box the pixels outside it keep the last frame. It
        // runs before the content's scissor is set, so that the margins around the content get the
        // background colour too.
        context.clearWithColor(backgroundColorVector());
        const cv::Rect2d contentBox = scissorBoxForVisibleContentRect(visible, framebufferSize);
        context.setScissorTestEnabled(true);
        // The operator intersects the two boxes: (0, 100, 400, 300) and (350, 50, 100, 100) leave
        // (350, 100, 50, 50).
        context.setScissorBox(box ? (contentBox & *box) : contentBox);
        drawContent(visible, framebufferSize);
        drawTransparencyBackground(framebufferSize);
        drawOverlays(visible, framebufferSize);
    });
}

// No value means the whole frame must be drawn, an empty rectangle that no pixel needs to change,
// and anything else the box to redraw in GL coordinates. A partial frame relies on the framebuffer
// still holding the last one, so the framebuffer, its size, the visible rectangle, the content and
// the looks must all be the same as then.
std::optional<cv::Rect2d> MVView::partialFrameBox(cv::Size2d framebufferSize, const cv::Rect2d& visible) const {
    if (fullFrameRequested_ || !lastScreenFrame_ || !eaglView_ || !context_) return std::nullopt;
    auto delegate = drawDelegate();
    const std::shared_ptr<MVTexture> alternative = delegate ? delegate->alternativeContentTexture() : nullptr;
    const std::shared_ptr<MVTexture> content = alternative ? alternative : contentTexture_;
    const ScreenFrame& last = *lastScreenFrame_;
    if (last.size != framebufferSize || last.visible != visible || last.target != eaglView_->framebuffer().get() ||
        last.content.lock() != content || !(last.background == backgroundColorVector()) ||
        last.transparency != contentTransparency_)
        return std::nullopt;
    // Empty rather than no value. drawFrame() still runs with it, and can find that the reduced
    // copy was drawn in full, which leads to a whole frame.
    if (frameContentRect_.isNull()) return cv::Rect2d();
    // A changed content pixel reaches its neighbours through smoothed magnification, and through
    // the reduced copy as far as its halvings and their smoothing spread it.
    const double zoom = zoomScale();
    double reach = 2;
    // The power of two is the largest not above 1 / zoom. At zoom 0.3, 1 / zoom is about 3.33, the
    // power is 2 and the reach 2 + 4 * 2 = 10 content pixels; at 0.25 it is 2 + 4 * 4 = 18. From
    // zoom 1 upwards it stays 2.
    if (zoom > 0 && zoom < 1) reach += 4 * std::exp2(std::floor(std::log2(1 / zoom)));
    const pf::Rect grown = frameContentRect_.insetBy(-reach, -reach);
    const pf::Rect onScreen = transformForVisibleContentRect(visible).applyToRect(grown);
    // Whole pixels, and one more on every side.
    const double left = std::floor(onScreen.minX()) - 1, right = std::ceil(onScreen.maxX()) + 1;
    const double top = std::floor(onScreen.minY()) - 1, bottom = std::ceil(onScreen.maxY()) + 1;
    // Limits the box to the framebuffer; a change that lies off screen ends up as an empty box. In
    // a framebuffer 600 high, a top of 100 and a bottom of 150 give y = 450 and a height of 50.
    const cv::Rect2d whole(0, 0, framebufferSize.width, framebufferSize.height);
    // On screen GL's origin is the bottom-left corner.
    return cv::Rect2d(left, framebufferSize.height - bottom, right - left, bottom - top) & whole;
}

void MVView::updateContent() {
    if (contentRectToUpdate_.isEmpty()) {
        contentRectToUpdate_ = pf::Rect::null();
        return;
    }
    const cv::Rect2d rect = cvRect(contentRectToUpdate_);
    // Taken before the delegate is called, so a rectangle it requests while drawing stays pending
    // instead of being wiped out.
    contentRectToUpdate_ = pf::Rect::null();
    if (!contentFbo_) return;
    auto delegate = drawDelegate();
    if (!delegate) return;
    // The display copy can follow this update around the rectangle if it followed every change
    // of the content before it.
    const std::string before = contentTexture_->generationID();
    // These comparisons must precede the drawing, which changes the texture's generation. If the
    // copy stands at the generation in `before`, adding this rectangle brings it up to date; if
    // not, some earlier change is missing from it and the rectangle alone would not be enough.
    const bool source = displayCopySource_.lock() == contentTexture_;
    const bool firstFollowed = source && before == displayCopyFirstLevel_.accountedGenerationID;
    const bool deeperFollowed = source && before == displayCopyDeeperLevels_.accountedGenerationID;
    contentFbo_->bindAndDraw([&] { delegate->mvViewUpdateContentInRect(*this, rect); });
    contentGenerationSeen_ = contentTexture_->generationID();
    addChangedRectToRebuild(rect, before);
    if (firstFollowed) displayCopyFirstLevel_.addChangedRect(rect, contentGenerationSeen_);
    if (deeperFollowed) displayCopyDeeperLevels_.addChangedRect(rect, contentGenerationSeen_);
}

void MVView::drawContent(const cv::Rect2d& visible, cv::Size2d framebufferSize) {
    auto delegate = drawDelegate();
    std::shared_ptr<MVTexture> texture = delegate ? delegate->alternativeContentTexture() : nullptr;
    if (!texture) texture = contentTexture_;
    // Single content pixels stay sharp once they are large; at exactly 3 they are still smoothed.
    const MVTextureInterpolation filter =
        zoomScale() > 3 ? MVTextureInterpolationNearest : MVTextureInterpolationLinear;
    // Set outside executeAndPreserveParameters(), so the content texture keeps this filter after
    // the frame, also when an alternative texture is shown. The alternative has its own parameters
    // restored.
    contentTexture_->setMagFilterInterpolation(filter);
    texture->executeAndPreserveParameters([&] {
        texture->setMagFilterInterpolation(filter);
        context_->executeAndPreserveState([&](MVGLContext&) {
            // True means the delegate has drawn the content itself, so the reduced copy and the
            // rectangle drawer are skipped. The background and overlays still follow in
            // drawFrame().
            if (delegate && delegate->mvViewDrawProcessedContent(*this, texture, visible)) return;
            // A copy that the choice of texture below may change, because a reduced texture needs
            // its own source rectangle; `visible` stays in content pixels.
            cv::Rect2d source = visible;
            const std::shared_ptr<MVTexture> shown = displayTextureForTexture(texture, &source);
            shown->executeAndPreserveParameters([&] {
                if (shown != texture) shown->setMinFilterInterpolation(MVTextureInterpolationLinear);
                rectDrawer_->setSourceTexture(shown);
                rectDrawer_->drawRectInFramebufferWithSize({0, 0, framebufferSize.width, framebufferSize.height},
                                                           framebufferSize, source);
            });
        });
    });
}

void MVView::drawTransparencyBackground(cv::Size2d framebufferSize) {
    // Has to run after the content, because the blending reads the alpha the content left behind.
    // Taking the factors in glBlendFuncSeparate() order, premultiplied red of 0.5 with alpha 0.5
    // over white gives 0.5 + 1 * (1 - 0.5) = 1 for red and 0.5 for green and blue.
    if (!contentTransparency_) return;
    // Under the content: the background shows where the content lets it through.
    backgroundDrawer_->setRenderState(
        MVRenderState::blending({GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE, GL_ZERO}, {GL_FUNC_ADD, GL_FUNC_ADD}));
    const cv::Rect2d whole(0, 0, framebufferSize.width, framebufferSize.height);
    // The same rectangle serves as target and source, so the checkerboard keeps its size and place
    // on screen while the content is panned or zoomed.
    backgroundDrawer_->drawRectInFramebufferWithSize(whole, framebufferSize, whole);
}

void MVView::drawOverlays(const cv::Rect2d& visible, cv::Size2d framebufferSize) {
    // The scissor box from drawFrame() is still in force, so both the grid and the delegate's
    // overlay are cut to the content's area, and in a partial frame to the changed box.
    pixelGrid_->drawContentRegion(visible, framebufferSize);
    if (auto delegate = drawDelegate())
        delegate->mvViewDrawOverlayAboveContentWithTransform(*this, transformForVisibleContentRect(visible));
}

// The part of the framebuffer where content may appear: the content's rectangle on screen, cut to
// the area the insets leave free. The insets are multiplied by the scale first, so a top inset of
// 20 at scale 2 keeps 40 pixel rows clear.
cv::Rect2d MVView::scissorBoxForVisibleContentRect(const cv::Rect2d& visible, cv::Size2d framebufferSize) const {
    const cv::Size2d content = contentSize();
    const pf::Rect onScreen =
        transformForVisibleContentRect(visible).applyToRect(pf::Rect::make(0, 0, content.width, content.height));
    const pf::EdgeInsets inset = navigationView_->contentInset();
    const double s = contentScaleFactor();
    const pf::Rect inside =
        pf::Rect::make(inset.left * s, inset.top * s, framebufferSize.width - (inset.left + inset.right) * s,
                       framebufferSize.height - (inset.top + inset.bottom) * s);
    const pf::Rect box = onScreen.intersection(inside);
    // With no overlap an empty box is returned, which lets no content pixel through.
    if (box.isNull()) return {0, 0, 0, 0};
    // On screen GL's origin is the bottom-left corner; in a texture row 0 is the picture's top.
    if (!context_->renderingToScreen()) return {box.minX(), box.minY(), box.width(), box.height()};
    // In a framebuffer 600 high, a box from y = 40 to 300 counted from the top starts at 600 - 300
    // = 300 from the bottom and is 260 high.
    return {box.minX(), framebufferSize.height - box.maxY(), box.width(), box.height()};
}

// Pictures ---------------------------------------------------------------------------------------

std::shared_ptr<MVImage> MVView::snapshotView() {
    // Null before setup or while the GL view has no render target. Drawing the frame also carries
    // out a pending content update; frameContentRect_ stays set, so the next screen frame still
    // shows that change.
    const cv::Size2d size = framebufferSize();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    auto texture = MVTexture::byteRGBATextureWithSize(size);
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    // Drawn exactly as the screen is drawn, bottom row first, so that every pixel samples the
    // content where the screen's does (unsmoothed zooms pick the same texels); then turned upright.
    fbo->bindAndDrawOnScreen([&] { drawFrame(size); });
    cv::Mat upright;
    // Flip code 0 reverses the order of the rows and leaves left and right as they are.
    cv::flip(texture->image(), upright, 0);
    return MVImage::imageWithMat(upright, false);
}

void MVView::drawToFbo(const std::shared_ptr<MVFbo>& fbo) {
    MVParameterAssert(fbo);
    // Nothing to draw with before setup.
    if (!context_) return;
    // The visible content is stretched to this framebuffer's own size, so other proportions than
    // the view's distort it. Unlike in snapshotView(), the rows are not turned round afterwards.
    fbo->bindAndDrawOnScreen([&] { drawFrame(fbo->size()); });
}
