/*
 * Takes over both pointers it is given, then checks that they are set and that phase and event
 * state fit together.
 */
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

#include "MVKit/MVAssert.h"

QVObjectTransformationInputData::QVObjectTransformationInputData(QVObjectTransformationEventState state,
                                                                 std::shared_ptr<pf::Object> originalObject,
                                                                 std::shared_ptr<QVObjectMovementEvent> event)
    : state_(state), originalObject_(std::move(originalObject)), event_(std::move(event)) {
    MVParameterAssert(originalObject_);
    MVParameterAssert(event_);
    // The test is two implications, so an Active phase passes with any event state. A second
    // movement that begins while another runs gives Active with a began event, which is accepted,
    // whereas Began with an active event is refused.
    MVParameterAssert((state_.value() != QVObjectTransformationEventStateBegan ||
                       event_->state().value() == QVObjectMovementEventStateBegan) &&
                      (state_.value() != QVObjectTransformationEventStateEnded ||
                       event_->state().value() == QVObjectMovementEventStateEnded));
}

std::shared_ptr<QVObjectTransformationInputData> QVObjectTransformationInputData::make(
    QVObjectTransformationEventState state, std::shared_ptr<pf::Object> originalObject,
    std::shared_ptr<QVObjectMovementEvent> event) {
    return std::make_shared<QVObjectTransformationInputData>(state, std::move(originalObject), std::move(event));
}
