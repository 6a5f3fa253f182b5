#pragma once

#include <cstddef>
#include <memory>

#include "MVKit/MVQueue.h"

// A queue that drops its oldest element to make room when it is full, so that it keeps the
// newest `maximalCapacity` elements pushed.
class MVBoundedQueue : public MVQueue {
    PF_CLASS(MVBoundedQueue, MVQueue)

public:
    // The capacity must be positive (parameter assertion).
    explicit MVBoundedQueue(std::size_t capacity);
    static std::shared_ptr<MVBoundedQueue> withMaximalCapacity(std::size_t capacity) {
        return std::make_shared<MVBoundedQueue>(capacity);
    }

    std::size_t maximalCapacity() const { return maximalCapacity_; }
    void setMaximalCapacity(std::size_t capacity) { maximalCapacity_ = capacity; }

    // On a full queue first pops the oldest element (announcing that), then pushes.
    void pushObject(const pf::Value& object) override;
    // Pushes as above and returns the element dropped to make room, or nil.
    pf::Value pushObjectAndReturnPoppedObject(const pf::Value& object);

private:
    std::size_t maximalCapacity_;
};
