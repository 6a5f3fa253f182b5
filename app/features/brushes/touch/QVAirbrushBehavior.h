#pragma once

#include <memory>

#include "MVEngine/painting/MVTouchCollector.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"

class MVView;
class QVAirbrushBehavior;
class QVFeatureInteraction;

// Receives an airbrush's positions in content coordinates. Every operation is optional (the
// defaults do nothing). Touch types: 0 for a point from finger movement, 1 for a point repeated by
// the collector's timer while the finger rests.
class QVAirbrushBehaviorDelegate {
public:
    virtual ~QVAirbrushBehaviorDelegate() = default;
    virtual void airbrushBeganAtLocation(QVAirbrushBehavior&, pf::Point) {}
    virtual void airbrushTouchAtLocation(QVAirbrushBehavior&, pf::Point, unsigned) {}
    virtual void airbrushEnded(QVAirbrushBehavior&, bool) {}
};

// Turns one finger on the canvas into a stream of positions, the way an airbrush keeps spraying
// while it rests: a position is reported when the finger has moved more than 5 screen units or
// more than 0.05 s have passed since the last one (on top of the collector's rule for a stroke's
// first movement), and again on the collector's timer while the finger stays. It paints nothing;
// its delegate applies its own effect at each position. As a feature interaction provider it is
// activated by the screen, which takes its `interaction`. Main thread only.
class QVAirbrushBehavior : public pf::Object, public MVTouchCollectorDelegate, public QVFeatureInteractionProvider {
    PF_CLASS(QVAirbrushBehavior, pf::Object)
public:
    static constexpr double kMinimalTimeInterval = 0.05;
    static constexpr double kMinimalScreenDistance = 5;

    // The view must be given (parameter assertion).
    static std::shared_ptr<QVAirbrushBehavior> initWithMVView(const std::shared_ptr<MVView>& view);

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<MVTouchCollector>& touchCollector() const { return touchCollector_; }
    // Navigation mode 4 (none) while `disableNavigationWhileActive`, else 3 (two fingers); the
    // collector as touch delegate, the view's touches forwarded; made on first read.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    bool disableNavigationWhileActive() const { return disableNavigationWhileActive_; }
    // Takes effect the next time the interaction is read.
    void setDisableNavigationWhileActive(bool disable);
    std::shared_ptr<QVAirbrushBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVAirbrushBehaviorDelegate>& delegate) { delegate_ = delegate; }

    // Ends a stroke in progress as cancelled; nothing between strokes.
    void cancelActiveStroke();

    // MVTouchCollectorDelegate.
    void mvTouchCollectorStartedStrokeAt(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorCollectedTimerTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorFinishedStroke(MVTouchCollector&, bool cancelled) override;

    static void describe(pf::ClassDescription<QVAirbrushBehavior>& d);

private:
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<MVTouchCollector> touchCollector_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    bool disableNavigationWhileActive_ = false;
    std::weak_ptr<QVAirbrushBehaviorDelegate> delegate_;
};
