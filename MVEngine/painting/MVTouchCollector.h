#pragma once

#include <memory>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "platform/runtime/Object.h"

namespace pf {
class Timer;
class Touch;
}  // namespace pf
class MVPainterPoint;
class MVTouchCollector;
class MVTouchCollectorFilter;

// What a collector reports about one stroke: exactly one start, then stroke and timer touches in
// time order, then exactly one finish. The points are the collector's own, which later filter
// tests compare against.
class MVTouchCollectorDelegate {
public:
    virtual ~MVTouchCollectorDelegate() = default;
    virtual void mvTouchCollectorStartedStrokeAt(MVTouchCollector& collector,
                                                 const std::shared_ptr<MVPainterPoint>& point) = 0;
    // A point of a moved touch that the filters accepted.
    virtual void mvTouchCollectorCollectedStrokeTouch(MVTouchCollector& collector,
                                                      const std::shared_ptr<MVPainterPoint>& point) = 0;
    // A point the timer made while the touch rested, accepted by the filters.
    virtual void mvTouchCollectorCollectedTimerTouch(MVTouchCollector& collector,
                                                     const std::shared_ptr<MVPainterPoint>& point) = 0;
    virtual void mvTouchCollectorFinishedStroke(MVTouchCollector& collector, bool cancelled) = 0;
};

// Turns the raw touches a canvas view forwards into painter points of one stroke at a time: one
// finger starts a stroke (further fingers are ignored until it lifts), moved points pass the stroke
// filter, a timer adds points while the finger rests, and the canvas's navigation gestures are
// switched off once the finger has travelled far enough from where it came down, until the stroke
// ends. Main thread only; the timer runs on the run loop that started the stroke, in the default
// mode.
class MVTouchCollector : public pf::Object, public MVViewTouchDelegate {
public:
    static constexpr double TimerInterval = 0.01;

    MVTouchCollector();
    ~MVTouchCollector() override;

    std::shared_ptr<MVTouchCollectorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MVTouchCollectorDelegate>& delegate) { delegate_ = delegate; }

    // The filter of every point after the second; none installs the default one. The filter of a
    // stroke's second point is derived from it anew.
    const std::shared_ptr<MVTouchCollectorFilter>& filter() const { return filter_; }
    void setFilter(std::shared_ptr<MVTouchCollectorFilter> filter);
    const std::shared_ptr<MVTouchCollectorFilter>& filterForInitialMovement() const {
        return filterForInitialMovement_;
    }
    const std::shared_ptr<MVTouchCollectorFilter>& filterForDisablingNavigation() const {
        return filterForDisablingNavigation_;
    }

    // Ends a stroke in progress as cancelled; does nothing between strokes.
    void cancelActiveStroke();

    // MVViewTouchDelegate.
    void mvViewAttachedToDelegate(MVView& view) override;
    void mvViewDetachedFromDelegate(MVView& view) override;
    void mvViewTouchesBegan(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesMoved(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesEnded(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewTouchesCancelled(MVView& view, const pf::TouchList& touches, pf::Event* event) override;
    void mvViewStopTouchHandling(MVView& view) override;

    // State, for the owner and for tests.
    std::shared_ptr<pf::Touch> paintingTouch() const { return paintingTouch_.lock(); }
    std::shared_ptr<MVView> paintingView() const { return paintingView_.lock(); }
    const std::shared_ptr<pf::Timer>& timer() const { return timer_; }
    const std::vector<std::shared_ptr<MVPainterPoint>>& strokeTouchPoints() const { return strokeTouchPoints_; }
    bool forcedNavigationMode() const { return forcedNavigationMode_; }
    unsigned previousNavigationMode() const { return previousNavigationMode_; }

    // Makers of the fixed filters: a screen distance of 1 point for strokes, one of 30 points from
    // the first point for switching navigation off, and for the second point of a stroke the AND
    // of (0.3 s OR 10 points) and the stroke filter.
    static std::shared_ptr<MVTouchCollectorFilter> createDefaultFilter();
    static std::shared_ptr<MVTouchCollectorFilter> createFilterForDisablingNavigation();
    std::shared_ptr<MVTouchCollectorFilter> createFilterForInitialMovement() const;

    // The point of a touch on the canvas: taken now on the media clock, in content pixels and in
    // the view's points, with the view's zoom and the touch's radius.
    static std::shared_ptr<MVPainterPoint> pointFromTouch(const pf::Touch& touch, const MVView& view);

private:
    void handlePossibleStrokeEndingTouches(const pf::TouchList& touches);
    void finishStroke(bool cancelled);
    const std::shared_ptr<MVTouchCollectorFilter>& filterForCurrentStrokeState() const;
    void startTimer();
    void endTimer();
    void touchTimerFired();
    const std::shared_ptr<MVPainterPoint>& firstPoint() const { return strokeTouchPoints_.front(); }
    const std::shared_ptr<MVPainterPoint>& lastPoint() const { return strokeTouchPoints_.back(); }

    std::weak_ptr<MVTouchCollectorDelegate> delegate_;
    std::shared_ptr<MVTouchCollectorFilter> filter_;
    std::shared_ptr<MVTouchCollectorFilter> filterForInitialMovement_;
    std::shared_ptr<MVTouchCollectorFilter> filterForDisablingNavigation_;
    std::shared_ptr<pf::Timer> timer_;
    std::weak_ptr<pf::Touch> paintingTouch_;
    std::weak_ptr<MVView> paintingView_;
    std::vector<std::shared_ptr<MVPainterPoint>> strokeTouchPoints_;
    bool forcedNavigationMode_ = false;
    unsigned previousNavigationMode_ = MVViewNavigationModeNone;
};
