#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Object.h"

// One registration on the event bus: a target held weakly and the method that receives the
// event. The call reads the target again at delivery, so a target destroyed meanwhile is skipped.
struct QVEventObserver {
    using Call = std::function<void(pf::Object& target, const std::shared_ptr<pf::Object>& event)>;

    std::weak_ptr<pf::Object> target;
    // The target's address, to recognise it while it is being destroyed (its weak references
    // have expired by then, and it may unregister from its destructor).
    const pf::Object* targetAddress = nullptr;
    std::string selector;
    Call call;

    bool isAlive() const { return !target.expired(); }
};
