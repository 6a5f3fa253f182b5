#include "MVKit/MVBoundedQueue.h"

#include "MVKit/MVAssert.h"

MVBoundedQueue::MVBoundedQueue(std::size_t capacity) : maximalCapacity_(capacity) {
    MVParameterAssert(capacity > 0);
}

void MVBoundedQueue::pushObject(const pf::Value& object) {
    pushObjectAndReturnPoppedObject(object);
}

pf::Value MVBoundedQueue::pushObjectAndReturnPoppedObject(const pf::Value& object) {
    MVParameterAssert(!object.isNil(), "A nil object cannot be added to a queue");
    pf::Value popped;
    // After the capacity was lowered below the count, as many elements go as it takes to keep the
    // newest ones within the capacity.
    while (count() > 0 && count() >= maximalCapacity_) popped = popObject();
    MVQueue::pushObject(object);
    return popped;
}
