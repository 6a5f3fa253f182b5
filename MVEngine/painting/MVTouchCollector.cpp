/*
 * Follows one touch from landing to lift and turns it into a list of accepted points, reported to
 * the delegate as they come. Two sources feed that list: move events while the finger travels and
 * a repeating timer while it rests; both test the candidate against the last accepted point with
 * the same choice of filter. Ending, cancelling and view changes all meet in finishStroke, which
 * undoes what the stroke set up. The touch and the view are held weakly, so they are looked up
 * again at each step and may be gone.
 */
#include "MVEngine/painting/MVTouchCollector.h"

#include <algorithm>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollectorAndFilter.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/input/Touch.h"

MVTouchCollector::MVTouchCollector() {
    setFilter(createDefaultFilter());
    filterForDisablingNavigation_ = createFilterForDisablingNavigation();
}

// The timer holds the collector weakly, so a collector dropped during a stroke takes its timer
// with it instead of ticking on for a stroke nobody will finish.
MVTouchCollector::~MVTouchCollector() {
    if (timer_) timer_->invalidate();
}

void MVTouchCollector::setFilter(std::shared_ptr<MVTouchCollectorFilter> filter) {
    filter_ = filter ? std::move(filter) : createDefaultFilter();
    // The initial-movement filter holds filter_ as a member, so it has to be rebuilt here or a
    // stroke's second point would still be judged by the replaced filter.
    filterForInitialMovement_ = createFilterForInitialMovement();
}

std::shared_ptr<MVTouchCollectorFilter> MVTouchCollector::createDefaultFilter() {
    return MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(1.0);
}

std::shared_ptr<MVTouchCollectorFilter> MVTouchCollector::createFilterForDisablingNavigation() {
    return MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(30.0);
}

// A finger that lands wobbles a little before it travels: the second point waits for a clear
// movement or a pause, on top of whatever the stroke filter asks.
std::shared_ptr<MVTouchCollectorFilter> MVTouchCollector::createFilterForInitialMovement() const {
    MVAssert(filter_);
    // With the default stroke filter, a finger 4 points away after 0.1 s is rejected, being
    // neither late nor far enough; after 0.35 s the time test passes, and 4 > 1 satisfies the
    // stroke filter too.
    return MVTouchCollectorAndFilter::filterWithFilters(
        {MVTouchCollectorOrFilter::filterWithFilters(
             {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.3),
              MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(10.0)}),
         filter_});
}

const std::shared_ptr<MVTouchCollectorFilter>& MVTouchCollector::filterForCurrentStrokeState() const {
    // The list holds just the landing point until a second one is accepted, so a size below 2
    // means the finger has not clearly moved yet.
    return strokeTouchPoints_.size() < 2 ? filterForInitialMovement_ : filter_;
}

std::shared_ptr<MVPainterPoint> MVTouchCollector::pointFromTouch(const pf::Touch& touch, const MVView& view) {
    auto point = MVPainterPoint::pointWithCurrentTimestamp();
    const pf::Point inContent = touch.locationInView(view.viewForContentCoordinates().get());
    const double scale = view.contentScaleFactor();
    // View points become pixels here: a touch at (10, 20) with a scale factor of 2 is stored as
    // (20, 40). The screen position below stays unscaled.
    point->setContentPosition({inContent.x * scale, inContent.y * scale});
    point->setScreenPosition(touch.locationInView(&view));
    point->setZoomScale(view.zoomScale());
    point->setTouchRadius(touch.majorRadius());
    point->setTouchRadiusTolerance(touch.majorRadiusTolerance());
    return point;
}

void MVTouchCollector::cancelActiveStroke() {
    if (paintingTouch()) finishStroke(true);
}

void MVTouchCollector::mvViewAttachedToDelegate(MVView&) {
    cancelActiveStroke();
}

void MVTouchCollector::mvViewDetachedFromDelegate(MVView&) {
    cancelActiveStroke();
}

void MVTouchCollector::mvViewStopTouchHandling(MVView&) {
    cancelActiveStroke();
}

void MVTouchCollector::mvViewTouchesBegan(MVView& view, const pf::TouchList& touches, pf::Event* event) {
    // A further finger never starts or interrupts a stroke, and fingers landing together start none.
    if (paintingTouch()) return;
    // The count covers the whole event, not just the touches that began, so a finger already
    // resting elsewhere also prevents a start.
    if (!event || event->allTouches().size() != 1) return;
    MVAssert(touches.size() == 1);

    const auto& touch = touches.front();
    paintingTouch_ = touch;
    paintingView_ = std::static_pointer_cast<MVView>(view.shared_from_this());
    auto point = pointFromTouch(*touch, view);
    // Replaces the previous stroke's points, which stay readable after its finish. The list must
    // be filled before any move or timer tick, because firstPoint() and lastPoint() read it
    // without an empty check.
    strokeTouchPoints_ = {point};
    if (auto delegate = this->delegate()) delegate->mvTouchCollectorStartedStrokeAt(*this, point);
    startTimer();
}

void MVTouchCollector::mvViewTouchesMoved(MVView& view, const pf::TouchList&, pf::Event*) {
    // The painting touch's own phase decides, whichever touches the event changed.
    auto touch = paintingTouch();
    if (!touch || touch->phase() != pf::TouchPhase::Moved) return;

    auto point = pointFromTouch(*touch, view);
    // A rejected point does not become the reference, so slow travel adds up: with a 1 point
    // minimum, two steps of 0.6 in a line are rejected at 0.6 and accepted at 1.2.
    if (filterForCurrentStrokeState()->acceptNewPoint(*point, *lastPoint())) {
        strokeTouchPoints_.push_back(point);
        if (auto delegate = this->delegate()) delegate->mvTouchCollectorCollectedStrokeTouch(*this, point);
    }
    // Once the finger is clearly painting, a stray second finger must not start a pan or a pinch.
    if (!forcedNavigationMode_ && filterForDisablingNavigation_->acceptNewPoint(*point, *firstPoint())) {
        forcedNavigationMode_ = true;
        // The mode must be read before it is overwritten, as finishStroke restores it from here.
        previousNavigationMode_ = view.navigationMode();
        view.setNavigationMode(MVViewNavigationModeNone);
    }
}

void MVTouchCollector::mvViewTouchesEnded(MVView&, const pf::TouchList& touches, pf::Event*) {
    handlePossibleStrokeEndingTouches(touches);
}

void MVTouchCollector::mvViewTouchesCancelled(MVView&, const pf::TouchList& touches, pf::Event*) {
    handlePossibleStrokeEndingTouches(touches);
}

void MVTouchCollector::handlePossibleStrokeEndingTouches(const pf::TouchList& touches) {
    auto touch = paintingTouch();
    // Touches are matched by object identity, so another finger lifting leaves the stroke running.
    if (!touch || std::find(touches.begin(), touches.end(), touch) == touches.end()) return;
    finishStroke(touch->phase() == pf::TouchPhase::Cancelled);
}

void MVTouchCollector::finishStroke(bool cancelled) {
    // Cleared first, so that a call to cancelActiveStroke made from the view or the delegate
    // further down finds no stroke and cannot finish it twice.
    paintingTouch_.reset();
    endTimer();
    if (forcedNavigationMode_) {
        // A mode someone else chose during the stroke stands; either way this stroke's switch is
        // over, or no later stroke would switch navigation off again.
        if (auto view = paintingView(); view && view->navigationMode() == MVViewNavigationModeNone)
            view->setNavigationMode(previousNavigationMode_);
        previousNavigationMode_ = MVViewNavigationModeNone;
        forcedNavigationMode_ = false;
    }
    paintingView_.reset();
    if (auto delegate = this->delegate()) delegate->mvTouchCollectorFinishedStroke(*this, cancelled);
}

void MVTouchCollector::startTimer() {
    // Each stroke must have passed through endTimer before the next one starts; overwriting a live
    // timer would lose the handle needed to invalidate it.
    MVAssert(!timer_, "Starting a stroke timer, but timer already exists.");
    std::weak_ptr<MVTouchCollector> weak = std::static_pointer_cast<MVTouchCollector>(shared_from_this());
    timer_ = pf::Timer::make(TimerInterval, true, [weak](pf::Timer&) {
        if (auto collector = weak.lock()) collector->touchTimerFired();
    });
    pf::RunLoop::current()->addTimer(timer_, pf::RunLoop::DefaultMode);
}

void MVTouchCollector::endTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void MVTouchCollector::touchTimerFired() {
    auto touch = paintingTouch();
    auto view = paintingView();
    if (!touch || !view) return;
    // A moving finger is sampled by mvViewTouchesMoved, so ticks count only while it rests.
    if (touch->phase() != pf::TouchPhase::Stationary) return;
    auto point = pointFromTouch(*touch, *view);
    // This lets a pause complete the initial movement: a finger that stopped 4 points from its
    // landing sends no more moves, but passes here once 0.3 s are over.
    if (filterForCurrentStrokeState()->acceptNewPoint(*point, *lastPoint())) {
        strokeTouchPoints_.push_back(point);
        if (auto delegate = this->delegate()) delegate->mvTouchCollectorCollectedTimerTouch(*this, point);
    }
}
