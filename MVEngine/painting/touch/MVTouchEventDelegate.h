#pragma once

#include <memory>
#include <vector>

#include "MVEngine/painting/touch/MVTouchEvent.h"

enum MVTouchEventSequenceState : unsigned {
    MVTouchEventSequenceStateStart = 0,
    MVTouchEventSequenceStateContinuation = 1,
    MVTouchEventSequenceStateEnd = 2,
    MVTouchEventSequenceStateCancellation = 3,
};

using MVTouchEvents = std::vector<std::shared_ptr<MVTouchEvent>>;

// The receiver of a touch-event view's events.
class MVTouchEventDelegate {
public:
    virtual ~MVTouchEventDelegate() = default;
    // The events of one touch sequence for one delivery (its coalesced touches, or the touch
    // itself), and the platform's predicted continuation of it (empty where none is offered).
    virtual void receivedTouchEvents(const MVTouchEvents& events, const MVTouchEvents& predictedEvents,
                                     MVTouchEventSequenceState state) = 0;
    // New values of touches whose estimated properties were updated.
    virtual void receivedUpdatesOfTouchEvents(const MVTouchEvents& events) = 0;
};
