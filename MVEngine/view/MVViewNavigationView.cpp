/*
 * Turns the scroll view's zoom, offset and insets into the visible content rectangle and passes it
 * to the delegate. Changes made by code follow one path: limits, zoom, centring, then a fresh
 * reading of the rectangle at rest. Gestures take another: scroll view callbacks set flags and
 * start an animation, whose block recentres the content and posts a notification, and the observer
 * made in setUp reads the rectangle from the presentation layers. Objects must come from make,
 * because setUp needs an owning shared_ptr and creates the scroll view and recognizers that the
 * other methods dereference.
 */
#include "MVEngine/view/MVViewNavigationView.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TapGestureRecognizer.h"

std::shared_ptr<MVViewNavigationView> MVViewNavigationView::make(const pf::Rect& frame, cv::Size2d contentSize,
                                                                 std::optional<MVViewNavigationState> state,
                                                                 std::shared_ptr<pf::Screen> screen) {
    auto view = std::make_shared<MVViewNavigationView>(frame, contentSize,
                                                       screen ? std::move(screen) : pf::Screen::mainScreen());
    // Kept out of the constructor because self() uses shared_from_this, which works only once a
    // shared_ptr owns the view.
    view->setUp(std::move(state));
    return view;
}

MVViewNavigationView::MVViewNavigationView(const pf::Rect& frame, cv::Size2d contentSize,
                                           std::shared_ptr<pf::Screen> screen)
    : View(frame), screen_(std::move(screen)), contentSize_(contentSize), appliedBoundsSize_(frame.size) {
    scale_ = screen_->scale();
}

MVViewNavigationView::~MVViewNavigationView() {
    // The accessors hand out shared pointers to the scroll view and content view, so either may
    // outlive this object; both are detached here. self() can't be used in a destructor, as
    // shared_from_this would throw.
    if (scrollView_) {
        scrollView_->setDelegate({});
        scrollView_->removeFromSuperview();
    }
    animationObservation_.reset();
    if (contentView_) contentView_->removeFromSuperview();
}

std::shared_ptr<MVViewNavigationView> MVViewNavigationView::self() {
    return std::static_pointer_cast<MVViewNavigationView>(shared_from_this());
}

// The order matters: the content view is added to the scroll view, readRecognizers must find the
// double tap already made, and the navigation at the end needs both views. No delegate can be set
// before make returns, so the first rectangle and recognizer set are reported to nobody; a
// delegate attached later has to read them through the accessors.
void MVViewNavigationView::setUp(std::optional<MVViewNavigationState> state) {
    setupScrollView();
    setupContentView();
    setupDoubleTap();
    readRecognizers();
    std::weak_ptr<MVViewNavigationView> weak = self();
    animationObservation_.reset();
    // Receives what the block in startAnimationIfNeeded posts, with this view as the sender. The
    // weak capture keeps the stored observation from owning the view that stores it.
    animationObservation_ = pf::NotificationCenter::defaultCenter()->addObserver(
        MVViewNavigationViewAnimationNotification, self(), [weak](const pf::Notification&) {
            if (auto view = weak.lock()) view->setVisibleContentRect(view->visibleContentRectDuringAnimation());
        });
    if (state)
        navigateToState(*state);
    else
        navigateToDefaultState();
}

void MVViewNavigationView::setupScrollView() {
    MVAssert(!scrollView_, "ScrollView must be set only once");
    scrollView_ = pf::ScrollView::make(bounds().insetBy(contentInset_));
    scrollView_->setContentScaleFactor(scale_);
    // Content pixels become points here: a 3000-pixel width on a screen of scale 3 gives 1000
    // points.
    scrollView_->setContentSize({contentSize_.width / scale_, contentSize_.height / scale_});
    scrollView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setAlwaysBounceVertical(true);
    // Also reads the pan and pinch recognizers, so pan_ is available before configureForMode can
    // run.
    setZoomLimits();
    scrollView_->setDelegate(self());
    scrollView_->setBackgroundColor(pf::Color::clear());
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    addSubview(scrollView_);
}

void MVViewNavigationView::setupContentView() {
    MVAssert(scrollView_, "Content view must be set after the scrollview is set.");
    contentView_ = pf::View::make(pf::Rect::make(0, 0, contentSize_.width / scale_, contentSize_.height / scale_));
    contentView_->setContentScaleFactor(scale_);
    scrollView_->addSubview(contentView_);
}

void MVViewNavigationView::setupDoubleTap() {
    doubleTap_ = pf::TapGestureRecognizer::make();
    doubleTap_->setNumberOfTapsRequired(2);
    doubleTap_->setDelaysTouchesBegan(false);
    doubleTap_->setDelaysTouchesEnded(false);
    doubleTap_->setCancelsTouchesInView(true);
    std::weak_ptr<MVViewNavigationView> weak = self();
    doubleTap_->addTarget(self(), [weak](pf::GestureRecognizer& recognizer) {
        if (auto view = weak.lock()) view->handleDoubleTap(recognizer);
    });
    doubleTap_->setDelegate(self());
    // It works here until the canvas moves it to the view that takes its touches.
    addGestureRecognizer(doubleTap_);
}

// Geometry ---------------------------------------------------------------------------------------

bool MVViewNavigationView::isAtMinimumZoom() const {
    return scrollView_->zoomScale() == scrollView_->minimumZoomScale();
}

// Makes the minimum zoom the scale at which the whole content fits. Content of 2000 x 1000 pixels
// at scale 2 is 1000 x 500 points; in a 500 x 500 area the ratios are 1 for height and 0.5 for
// width, so the fit is 0.5. A positive minZoomScaleFactor_ multiplies that, 0.8 giving 0.4, while
// 0 leaves the plain fit.
void MVViewNavigationView::setZoomLimits() {
    const pf::Size available = bounds().insetBy(contentInset_).size;
    const double w = contentSize_.width / scale_, h = contentSize_.height / scale_;
    double fit = std::min(available.height / h, available.width / w);
    if (minZoomScaleFactor_ > 0) fit *= minZoomScaleFactor_;
    // An empty area (no bounds, insets that meet) or empty content has no fit: the limits stay
    // as they were until there is one again.
    if (!(available.width > 0) || !(available.height > 0) || !(fit > 0) || !std::isfinite(fit)) {
        // The recognizers are read on this path too, so that pan_ and pinch_ are filled in even
        // when the view is created with an empty frame.
        readRecognizers();
        return;
    }
    // The fit wins over a smaller configured maximum: with a fit of 0.5 and a maximum of 0.3, both
    // limits become 0.5. That also keeps the bounds of std::clamp below in order, as it requires.
    const double maximum = std::max(maxZoomScale_, fit);
    scrollView_->setMinimumZoomScale(fit);
    scrollView_->setMaximumZoomScale(maximum);
    const double zoom = std::clamp(scrollView_->zoomScale(), fit, maximum);
    if (zoom != scrollView_->zoomScale()) scrollView_->setZoomScale(zoom);
    readRecognizers();
}

void MVViewNavigationView::layoutSubviews() {
    View::layoutSubviews();
    // Layout passes that leave the size alone, such as those after a move, skip the refit and so
    // keep the user's zoom and position.
    if (bounds().size != appliedBoundsSize_) frameDidChange();
}

void MVViewNavigationView::frameDidChange() {
    appliedBoundsSize_ = bounds().size;
    // Neither the zoom nor its limits have moved yet.
    const bool atMinimum = isAtMinimumZoom();
    // The frame comes first, then the limits, then the zoom. A view that showed the fitted content
    // goes to the new fit, while one zoomed in keeps its zoom as far as the new limits allow.
    // Centring needs the final zoom, and the visible rectangle needs the final insets.
    scrollView_->setFrame(bounds().insetBy(contentInset_));
    setZoomLimits();
    if (atMinimum) scrollView_->setZoomScale(scrollView_->minimumZoomScale());
    centerContent();
    updateVisibleContentRectFromScrollView();
}

void MVViewNavigationView::setContentInset(const pf::EdgeInsets& inset) {
    // A NaN would never compare equal to the stored inset and would spread into the scroll view's
    // frame and the fit.
    MVParameterAssert(std::isfinite(inset.top) && std::isfinite(inset.left) && std::isfinite(inset.bottom) &&
                          std::isfinite(inset.right),
                      "A content inset must be finite, got {%g, %g, %g, %g}", inset.top, inset.left, inset.bottom,
                      inset.right);
    if (inset == contentInset_) return;
    // Must be read before setZoomLimits moves the minimum; afterwards a fitted view could look
    // zoomed in and would not follow the new fit.
    const bool atMinimum = isAtMinimumZoom();
    contentInset_ = inset;
    scrollView_->setFrame(bounds().insetBy(contentInset_));
    setZoomLimits();
    if (atMinimum) scrollView_->setZoomScale(scrollView_->minimumZoomScale());
    centerContent();
    updateVisibleContentRectFromScrollView();
}

void MVViewNavigationView::setMinZoomScaleFactor(double factor) {
    MVParameterAssert(std::isfinite(factor), "A minimum zoom factor must be finite, got %g", factor);
    minZoomScaleFactor_ = std::max(factor, 0.0);
    // The new factor is stored already, but the scroll view still has its old limits, so this
    // tells whether the content was fitted before the change.
    const bool atMinimum = isAtMinimumZoom();
    setZoomLimits();
    if (atMinimum) {
        scrollView_->setZoomScale(scrollView_->minimumZoomScale());
        centerContent();
    }
    updateVisibleContentRectFromScrollView();
}

void MVViewNavigationView::setMaxZoomScale(double scale) {
    MVParameterAssert(std::isfinite(scale), "A maximum zoom scale must be finite, got %g", scale);
    maxZoomScale_ = std::max(scale, 0.0);
    const double zoom = scrollView_->zoomScale();
    setZoomLimits();
    // Recentring is needed only if the new limits changed the zoom: at zoom 4, a maximum of 2
    // pulls it down to 2, whereas a maximum of 8 leaves it alone.
    if (zoom != scrollView_->zoomScale()) centerContent();
    updateVisibleContentRectFromScrollView();
}

void MVViewNavigationView::setContentSize(cv::Size2d size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    const double minimum = scrollView_->minimumZoomScale();
    // Without zoom, so that the content view's frame is its size.
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setZoomScale(1);
    const pf::Size points{size.width / scale_, size.height / scale_};
    scrollView_->setContentSize(points);
    contentView_->setFrame(pf::Rect{{0, 0}, points});
    // setZoomLimits leaves the limits untouched when there is no fit, so the earlier minimum is
    // put back first; otherwise the temporary 1 would remain.
    scrollView_->setMinimumZoomScale(minimum);
    setZoomLimits();
    navigateToDefaultState();
}

// The content view's frame includes the zoom, so it is compared with the scroll view's size
// directly. A frame 300 wide in a scroll view 400 wide gets 50 on the left and right; an axis on
// which the content is as large or larger gets 0.
void MVViewNavigationView::centerContent() {
    const pf::Rect frame = contentView_->frame();
    const pf::Size bounds = scrollView_->bounds().size;
    const double horizontal = frame.width() < bounds.width ? (bounds.width - frame.width()) / 2 : 0;
    const double vertical = frame.height() < bounds.height ? (bounds.height - frame.height()) / 2 : 0;
    scrollView_->setContentInset({vertical, horizontal, vertical, horizontal});
}

pf::Rect MVViewNavigationView::visibleContentRectAtRest() const {
    // The whole view, insets included: the canvas maps this rectangle onto its whole framebuffer.
    return contentView_->convertRectFromView(bounds(), this);
}

// Presentation layers hold the geometry currently on screen, while the views may already hold the
// end values of an animation. If either layer is absent, the rectangle at rest is used.
pf::Rect MVViewNavigationView::visibleContentRectDuringAnimation() const {
    auto navigation = layer()->presentationLayer();
    auto content = contentView_->layer()->presentationLayer();
    if (!navigation || !content) return visibleContentRectAtRest();
    return content->convertRectFrom(navigation->bounds(), navigation.get());
}

// The delegate is told on each call, even if the rectangle is the same as before.
void MVViewNavigationView::setVisibleContentRect(const pf::Rect& rect) {
    visibleContentRect_ = rect;
    if (auto d = delegate()) d->didNavigateToRect(rect);
}

// Derived from the last reported rectangle, so it follows an animation, unlike the scroll view's
// own value saved by state(). A 400 x 800 view showing 200 x 400 content points gives 2.
double MVViewNavigationView::zoomScale() const {
    const pf::Size size = bounds().size;
    return std::min(size.height / visibleContentRect_.height(), size.width / visibleContentRect_.width());
}

// States -----------------------------------------------------------------------------------------

MVViewNavigationState MVViewNavigationView::state() const {
    MVViewNavigationState state;
    state.visibleContentRect = visibleContentRect_;
    state.scrollViewContentOffset = scrollView_->contentOffset();
    state.scrollViewContentInset = scrollView_->contentInset();
    state.navigationViewContentInset = contentInset_;
    state.zoomScale = scrollView_->zoomScale();
    state.animationActive = animation_ && animation_->isAnimating();
    return state;
}

void MVViewNavigationView::navigateToDefaultState() {
    scrollView_->setZoomScale(scrollView_->minimumZoomScale());
    centerContent();
    updateVisibleContentRectFromScrollView();
}

void MVViewNavigationView::navigateToState(const MVViewNavigationState& state) {
    scrollView_->setZoomScale(state.zoomScale);
    // setContentInset may refit, recentre and report a rectangle of its own, so the saved offset,
    // scroll view inset and visible rectangle are written after it. Moving it further down would
    // overwrite them.
    setContentInset(state.navigationViewContentInset);
    scrollView_->setBounds(pf::Rect{state.scrollViewContentOffset, scrollView_->bounds().size});
    scrollView_->setContentInset(state.scrollViewContentInset);
    setVisibleContentRect(state.visibleContentRect);
    if (state.animationActive) startAnimationIfNeeded();
}

void MVViewNavigationView::zoomToRect(const cv::Rect2d& rect, bool animated) {
    scrollView_->zoomToRect(pf::Rect::make(rect.x / scale_, rect.y / scale_, rect.width / scale_, rect.height / scale_),
                            animated);
    // The animated case leaves centring and the rectangle to the block that follows the scroll
    // view.
    if (!animated) {
        centerContent();
        updateVisibleContentRectFromScrollView();
    }
}

// Double tap -------------------------------------------------------------------------------------

unsigned MVViewNavigationView::nextDoubleTapLevel() const {
    const double minimum = scrollView_->minimumZoomScale();
    for (unsigned k = 0; k < doubleTapLevels_; ++k) {
        const double level = minimum * std::pow(doubleTapZoomFactor_, k);
        if (std::abs(level - scrollView_->zoomScale()) < 0.0001) return (k + 1) % doubleTapLevels_;
    }
    return 0;
}

void MVViewNavigationView::handleDoubleTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::GestureRecognizerState::Recognized) return;
    const unsigned level = nextDoubleTapLevel();
    const pf::Point center = recognizer.locationInView(contentView_.get());
    const auto scale = static_cast<float>(scrollView_->minimumZoomScale() * std::pow(doubleTapZoomFactor_, level));
    const pf::Size frame = scrollView_->frame().size;
    // The rectangle that fills the scroll view at the wanted zoom, centred on the tap: a 300 x 600
    // frame at scale 2 shows 150 x 300 content points. The tap is therefore located in the content
    // view's coordinates.
    const pf::Size size{frame.width / scale, frame.height / scale};
    scrollView_->zoomToRect(pf::Rect{{center.x - size.width / 2, center.y - size.height / 2}, size}, true);
    if (auto d = delegate()) d->userDoubleTapped();
}

bool MVViewNavigationView::gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer, pf::Touch&) {
    return &recognizer == doubleTap_.get();
}

// Recognizers and modes --------------------------------------------------------------------------

MVGestureRecognizerSet MVViewNavigationView::currentRecognizers() const {
    MVGestureRecognizerSet set;
    for (const std::shared_ptr<pf::GestureRecognizer>& r :
         {std::shared_ptr<pf::GestureRecognizer>(pan_), std::shared_ptr<pf::GestureRecognizer>(pinch_),
          std::shared_ptr<pf::GestureRecognizer>(doubleTap_)})
        if (r) set.insert(r);
    return set;
}

void MVViewNavigationView::readRecognizers() {
    // Both setters run between the two snapshots, so the delegate gets one call with the complete
    // change, and none if the scroll view still has the same recognizers.
    const MVGestureRecognizerSet before = currentRecognizers();
    setPanGestureRecognizer(scrollView_->panGestureRecognizer());
    setPinchGestureRecognizer(scrollView_->pinchGestureRecognizer());
    const MVGestureRecognizerSet after = currentRecognizers();
    if (after != before)
        if (auto d = delegate()) d->navigationGestureRecognizersDidChange(before, after);
}

void MVViewNavigationView::setPanGestureRecognizer(std::shared_ptr<pf::PanGestureRecognizer> pan) {
    if (pan == pan_) return;
    // Without this, a recognizer that has been replaced would go on reporting pans through this
    // view.
    if (pan_) pan_->removeTarget(this);
    pan_ = std::move(pan);
    if (!pan_) return;
    std::weak_ptr<MVViewNavigationView> weak = self();
    pan_->addTarget(self(), [weak](pf::GestureRecognizer& recognizer) {
        auto view = weak.lock();
        // Cancelled and failed pans are not reported as the user's.
        if (view && recognizer.state() == pf::GestureRecognizerState::Ended)
            if (auto d = view->delegate()) d->userPanned();
    });
}

void MVViewNavigationView::setPinchGestureRecognizer(std::shared_ptr<pf::PinchGestureRecognizer> pinch) {
    if (pinch == pinch_) return;
    if (pinch_) pinch_->removeTarget(this);
    pinch_ = std::move(pinch);
    if (!pinch_) return;
    std::weak_ptr<MVViewNavigationView> weak = self();
    pinch_->addTarget(self(), [weak](pf::GestureRecognizer& recognizer) {
        auto view = weak.lock();
        if (view && recognizer.state() == pf::GestureRecognizerState::Ended)
            if (auto d = view->delegate()) d->userPinched();
    });
}

void MVViewNavigationView::setMode(unsigned mode) {
    mode_ = mode;
    configureForMode();
    // Entering the bounce mode while zoomed in returns to the fit at once, unless a drag or zoom
    // is under way; its end then triggers the bounce.
    bounceToFitIfNeeded();
}

void MVViewNavigationView::didMoveToWindow() {
    View::didMoveToWindow();
    // setUp does not configure the recognizers, so this is where the initial mode takes effect if
    // setMode was never called.
    configureForMode();
}

void MVViewNavigationView::configureForMode() {
    // Modes above the table's last take no gestures, as the last does.
    const bool none = mode_ >= MVViewNavigationModeNone;
    if (!none) {
        pan_->setMinimumNumberOfTouches(mode_ == MVViewNavigationModeTwoFingers ? 2 : 1);
        pan_->setMaximumNumberOfTouches(2);
    }
    pan_->setEnabled(!none);
    if (pinch_) pinch_->setEnabled(!none);
    // Only the full mode has the double tap; the next two differ from it in that, and the
    // two-finger mode also raises the pan's minimum to two touches.
    doubleTap_->setEnabled(mode_ == MVViewNavigationModeFull);
    scrollView_->setDelaysContentTouches(!none);
    scrollView_->setCanCancelContentTouches(!none);
}

void MVViewNavigationView::cancelBogusScrollviewPanGesture() {
    if (mode_ != MVViewNavigationModeTwoFingers) return;
    if (pan_->state() == pf::GestureRecognizerState::Began && pan_->numberOfTouches() == 1 &&
        pan_->minimumNumberOfTouches() == 2) {
        // Disabling a recognizer cancels its current gesture, and enabling it again lets it take
        // the next one.
        pan_->setEnabled(false);
        pan_->setEnabled(true);
    }
}

void MVViewNavigationView::bounceToFitIfNeeded() {
    if (mode_ != MVViewNavigationModeBounceToFit || scrollViewZooming_ || scrollViewDragging_) return;
    if (scrollView_->zoomScale() > scrollView_->minimumZoomScale())
        scrollView_->setZoomScale(scrollView_->minimumZoomScale(), true);
}

// Scroll view ------------------------------------------------------------------------------------

std::shared_ptr<pf::View> MVViewNavigationView::viewForZoomingInScrollView(pf::ScrollView&) {
    return contentView_;
}

void MVViewNavigationView::scrollViewWillBeginZooming(pf::ScrollView&, pf::View*) {
    scrollViewZooming_ = true;
    startAnimationIfNeeded();
}

void MVViewNavigationView::scrollViewWillBeginDragging(pf::ScrollView&) {
    scrollViewDragging_ = true;
    startAnimationIfNeeded();
}

void MVViewNavigationView::scrollViewWillBeginDecelerating(pf::ScrollView&) {
    scrollViewDecelerating_ = true;
    startAnimationIfNeeded();
}

void MVViewNavigationView::scrollViewDidEndZooming(pf::ScrollView&, pf::View*, double) {
    // The flag has to be cleared first, since bounceToFitIfNeeded does nothing while it is set.
    scrollViewZooming_ = false;
    bounceToFitIfNeeded();
}

void MVViewNavigationView::scrollViewDidEndDragging(pf::ScrollView&, bool) {
    scrollViewDragging_ = false;
    bounceToFitIfNeeded();
}

void MVViewNavigationView::scrollViewDidEndDecelerating(pf::ScrollView&) {
    scrollViewDecelerating_ = false;
    bounceToFitIfNeeded();
}

// One animation serves overlapping gestures: a drag that turns into a deceleration keeps the
// running one. The callbacks set their flag before calling this, so the block sees the gesture
// from its first frame.
void MVViewNavigationView::startAnimationIfNeeded() {
    if (animation_ && animation_->isAnimating()) return;
    std::weak_ptr<MVViewNavigationView> weak = self();
    animation_ = MVAnimation::animationWithBlock([weak](double, double) {
        auto view = weak.lock();
        if (!view) return false;
        view->centerContent();
        // Compared after centring, which can itself move the content. An unchanged frame posts
        // nothing.
        const bool changed = view->visibleContentRectDuringAnimation() != view->visibleContentRect_;
        if (changed) pf::NotificationCenter::defaultCenter()->post(MVViewNavigationViewAnimationNotification, view);
        const pf::ScrollView& scroll = *view->scrollView_;
        // A finger resting on the screen changes nothing but may move again, so the block returns
        // true during a gesture or deceleration. Otherwise it returns true only if this frame
        // moved, which covers movement such as a bounce that follows the gesture.
        if (view->scrollViewDragging_ || view->scrollViewZooming_ || view->scrollViewDecelerating_ ||
            scroll.isDragging() || scroll.isZooming() || scroll.isDecelerating())
            return true;
        return changed;
    });
}
