/*
 * Watches a list of drawers and recomputes which one may be dragged whenever one of them starts or
 * ends an interaction. Each notification leads to a full pass over the list, so the outcome
 * depends on the drawers' present state and not on which one sent the change.
 */
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"

#include "MVKit/MVAssert.h"

std::shared_ptr<QVDrawerMutexBehavior> QVDrawerMutexBehavior::make(
    std::vector<std::shared_ptr<QVDrawerBehavior>> drawerBehaviors) {
    // A null entry fails this check too, and the reference cast in observeDrawerBehavior() relies
    // on it.
    for (const auto& behavior : drawerBehaviors) MVParameterAssert(dynamic_cast<pf::Object*>(behavior.get()));
    auto mutex = std::make_shared<QVDrawerMutexBehavior>();
    mutex->drawerBehaviors_ = std::move(drawerBehaviors);
    // Runs after construction because the observations need shared_from_this(), which works only
    // once a shared pointer owns the object.
    mutex->setup();
    return mutex;
}

void QVDrawerMutexBehavior::setup() {
    for (const auto& behavior : drawerBehaviors_) observeDrawerBehavior(behavior);
    // Takes account of a drag already under way when the mutex is made.
    updateBehaviors();
}

void QVDrawerMutexBehavior::observeDrawerBehavior(const std::shared_ptr<QVDrawerBehavior>& behavior) {
    std::weak_ptr<QVDrawerMutexBehavior> weak = std::static_pointer_cast<QVDrawerMutexBehavior>(shared_from_this());
    auto& object = dynamic_cast<pf::Object&>(*behavior);
    // The handles end the observations with the mutex, so no block outlives it.
    observations_.push_back(object.observe("drawerInteractionInProgress", pf::ObservingOptions::New,
                                           [weak](const pf::KeyValueChange& change) {
                                               // A prior notification comes before the value
                                               // changes, so a pass now would read the old state.
                                               if (change.isPrior) return;
                                               if (auto self = weak.lock()) self->updateBehaviors();
                                           }));
}

void QVDrawerMutexBehavior::updateBehaviors() {
    std::shared_ptr<QVDrawerBehavior> interacting;
    for (const auto& behavior : drawerBehaviors_)
        if (behavior->isDrawerInteractionInProgress()) {
            // With drawers A, B and C where B and C report a drag, B is picked, and A and C are
            // disabled. Once B ends, the next pass picks C.
            interacting = behavior;
            break;
        }
    setInteractingDrawerBehavior(interacting);
}

void QVDrawerMutexBehavior::setInteractingDrawerBehavior(const std::shared_ptr<QVDrawerBehavior>& behavior) {
    interactingDrawerBehavior_ = behavior;
    for (const auto& drawer : drawerBehaviors_) drawer->setDrawerInteractionEnabled(!behavior || behavior == drawer);
}
