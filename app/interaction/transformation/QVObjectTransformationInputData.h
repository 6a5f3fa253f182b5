#pragma once

#include <memory>

#include "app/interaction/events/QVObjectMovementEvent.h"
#include "app/interaction/transformation/QVObjectTransformationEventState.h"

// What travels with each transformed copy to the validators and snappers: the phase of the
// transformation, the object the copy was made from (never changed on the way), and the movement
// event of the step, shared by every object of the step. A Began phase comes only with a began
// event and an Ended phase only with an ended one.
class QVObjectTransformationInputData : public pf::Object {
    PF_CLASS(QVObjectTransformationInputData, pf::Object)
public:
    // Neither object may be null, and the event's state must fit the phase (parameter assertions).
    QVObjectTransformationInputData(QVObjectTransformationEventState state, std::shared_ptr<pf::Object> originalObject,
                                    std::shared_ptr<QVObjectMovementEvent> event);
    static std::shared_ptr<QVObjectTransformationInputData> make(QVObjectTransformationEventState state,
                                                                 std::shared_ptr<pf::Object> originalObject,
                                                                 std::shared_ptr<QVObjectMovementEvent> event);

    QVObjectTransformationEventState state() const { return state_; }
    void setState(QVObjectTransformationEventState state) { state_ = state; }
    const std::shared_ptr<pf::Object>& originalObject() const { return originalObject_; }
    void setOriginalObject(std::shared_ptr<pf::Object> object) { originalObject_ = std::move(object); }
    const std::shared_ptr<QVObjectMovementEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<QVObjectMovementEvent> event) { event_ = std::move(event); }

    static void describe(pf::ClassDescription<QVObjectTransformationInputData>&) {}

private:
    QVObjectTransformationEventState state_;
    std::shared_ptr<pf::Object> originalObject_;
    std::shared_ptr<QVObjectMovementEvent> event_;
};
