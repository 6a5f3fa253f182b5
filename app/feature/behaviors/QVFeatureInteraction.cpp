/*
 * Builds the immutable record of what a behaviour asks of the canvas. The shorter factories fill
 * in defaults and end in the four-argument one, which is the single place where the object is
 * created.
 */
#include "app/feature/behaviors/QVFeatureInteraction.h"

#include "MVEngine/view/MVView.h"
#include "platform/ui/input/GestureRecognizer.h"

QVFeatureInteraction::QVFeatureInteraction(unsigned navigationMode, Recognizers gestureRecognizers,
                                           std::weak_ptr<MVViewTouchDelegate> touchDelegate, bool forwardsMVViewTouches)
    : navigationMode_(navigationMode),
      gestureRecognizers_(std::move(gestureRecognizers)),
      touchDelegate_(std::move(touchDelegate)),
      forwardsMVViewTouches_(forwardsMVViewTouches) {}

std::shared_ptr<QVFeatureInteraction> QVFeatureInteraction::make(unsigned navigationMode) {
    // The null delegate becomes an empty weak pointer, so touchDelegate() answers null.
    return make(navigationMode, {}, nullptr, false);
}

std::shared_ptr<QVFeatureInteraction> QVFeatureInteraction::make(unsigned navigationMode,
                                                                 Recognizers gestureRecognizers) {
    return make(navigationMode, std::move(gestureRecognizers), nullptr, false);
}

std::shared_ptr<QVFeatureInteraction> QVFeatureInteraction::make(
    unsigned navigationMode, Recognizers gestureRecognizers, const std::shared_ptr<MVViewTouchDelegate>& touchDelegate,
    bool forwardsMVViewTouches) {
    // The shared touch delegate turns into a weak pointer here, so the caller must keep it alive
    // for as long as touches should reach it.
    return std::make_shared<QVFeatureInteraction>(navigationMode, std::move(gestureRecognizers), touchDelegate,
                                                  forwardsMVViewTouches);
}

// Only the two plain values are declared as runtime properties; recognizers and touch delegate are
// reached through their accessors.
void QVFeatureInteraction::describe(pf::ClassDescription<QVFeatureInteraction>& d) {
    d.property("navigationMode", &QVFeatureInteraction::navigationMode);
    d.property("forwardsMVViewTouches", &QVFeatureInteraction::forwardsMVViewTouches);
}
