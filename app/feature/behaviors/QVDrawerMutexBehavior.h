#pragma once

#include <memory>
#include <vector>

#include "app/feature/behaviors/QVDrawerBehavior.h"
#include "platform/runtime/ClassDescription.h"

// Lets one drawer be dragged at a time: while a drawer behaviour reports an interaction in
// progress, every other one has its drawer interaction switched off. When two report one at once,
// the earlier in the list wins. Main thread only.
class QVDrawerMutexBehavior : public pf::Object {
    PF_CLASS(QVDrawerMutexBehavior, pf::Object)
public:
    // Every member must be an observable runtime object (invalid argument otherwise). An empty
    // list is valid and does nothing.
    static std::shared_ptr<QVDrawerMutexBehavior> make(std::vector<std::shared_ptr<QVDrawerBehavior>> drawerBehaviors);

    const std::vector<std::shared_ptr<QVDrawerBehavior>>& drawerBehaviors() const { return drawerBehaviors_; }
    const std::shared_ptr<QVDrawerBehavior>& interactingDrawerBehavior() const { return interactingDrawerBehavior_; }
    // Stores it and enables exactly it (or every drawer, for none); applied on every call.
    void setInteractingDrawerBehavior(const std::shared_ptr<QVDrawerBehavior>& behavior);
    void updateBehaviors();

private:
    void setup();
    void observeDrawerBehavior(const std::shared_ptr<QVDrawerBehavior>& behavior);

    std::vector<std::shared_ptr<QVDrawerBehavior>> drawerBehaviors_;
    std::shared_ptr<QVDrawerBehavior> interactingDrawerBehavior_;
    std::vector<pf::Observation> observations_;
};
