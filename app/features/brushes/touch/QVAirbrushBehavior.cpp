/*
 * Passes touches through a collector and reports the points it lets through to a weakly held
 * delegate, as content positions. The collector is both the touch receiver inside the interaction
 * and the source of the callbacks here, so a stroke runs from began through touches to ended.
 */
#include "app/features/brushes/touch/QVAirbrushBehavior.h"

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"

// A factory is used because the collector takes its delegate as a shared pointer, which exists
// only once the behaviour has been made.
std::shared_ptr<QVAirbrushBehavior> QVAirbrushBehavior::initWithMVView(const std::shared_ptr<MVView>& view) {
    MVParameterAssert(view, "mvView");
    auto behavior = std::make_shared<QVAirbrushBehavior>();
    behavior->mvView_ = view;
    behavior->touchCollector_ = std::make_shared<MVTouchCollector>();
    behavior->touchCollector_->setDelegate(behavior);
    // Either filter is enough to accept a point. A finger that moved 2 units in 0.06 s passes on
    // time, one that moved 6 units in 0.01 s passes on distance, and 2 units in 0.01 s passes
    // neither.
    behavior->touchCollector_->setFilter(MVTouchCollectorOrFilter::filterWithFilters(
        {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(kMinimalTimeInterval),
         MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(kMinimalScreenDistance)}));
    return behavior;
}

std::shared_ptr<QVFeatureInteraction> QVAirbrushBehavior::interaction() const {
    if (!interaction_)
        interaction_ = QVFeatureInteraction::make(disableNavigationWhileActive_ ? MVViewNavigationModeNone
                                                                                : MVViewNavigationModeTwoFingers,
                                                  {}, touchCollector_, true);
    return interaction_;
}

// The navigation mode is fixed when an interaction is made, so the cached one has to be dropped or
// the old mode would live on. Flag and cache change together inside the notification for
// "interaction".
void QVAirbrushBehavior::setDisableNavigationWhileActive(bool disable) {
    changeValue("interaction", [&] {
        disableNavigationWhileActive_ = disable;
        interaction_ = nullptr;
    });
}

void QVAirbrushBehavior::cancelActiveStroke() {
    touchCollector_->cancelActiveStroke();
}

// Locking the weak delegate keeps it alive for the length of the call; with no delegate the point
// is dropped.
void QVAirbrushBehavior::mvTouchCollectorStartedStrokeAt(MVTouchCollector&,
                                                         const std::shared_ptr<MVPainterPoint>& point) {
    if (auto d = delegate()) d->airbrushBeganAtLocation(*this, point->contentPosition());
}

void QVAirbrushBehavior::mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&,
                                                              const std::shared_ptr<MVPainterPoint>& point) {
    if (auto d = delegate()) d->airbrushTouchAtLocation(*this, point->contentPosition(), 0);
}

void QVAirbrushBehavior::mvTouchCollectorCollectedTimerTouch(MVTouchCollector&,
                                                             const std::shared_ptr<MVPainterPoint>& point) {
    if (auto d = delegate()) d->airbrushTouchAtLocation(*this, point->contentPosition(), 1);
}

void QVAirbrushBehavior::mvTouchCollectorFinishedStroke(MVTouchCollector&, bool cancelled) {
    if (auto d = delegate()) d->airbrushEnded(*this, cancelled);
}

void QVAirbrushBehavior::describe(pf::ClassDescription<QVAirbrushBehavior>& d) {
    qv_describeInteraction(d);
    d.property("disableNavigationWhileActive", &QVAirbrushBehavior::disableNavigationWhileActive,
               &QVAirbrushBehavior::setDisableNavigationWhileActive);
}
