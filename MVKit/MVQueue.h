#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// A first-in-first-out queue of values (oldest first) whose element count can be observed under
// the key "count". Operations that may change the count announce a change of it around their
// work, as listed per operation. Not locked: a queue belongs to one thread at a time, and
// observers are told on that thread.
class MVQueue : public pf::Object {
    PF_CLASS(MVQueue, pf::Object)

public:
    MVQueue() = default;
    static std::shared_ptr<MVQueue> make() { return std::make_shared<MVQueue>(); }

    static constexpr std::size_t NotFound = std::numeric_limits<std::size_t>::max();

    // Appends at the newest end; always announces. A nil value fails a parameter assertion.
    virtual void pushObject(const pf::Value& object);
    // Removes and returns the oldest element; nil (announcing nothing) when empty.
    pf::Value popObject();
    // Announce only when the queue was not empty.
    void removeFirstObject();
    void removeLastObject();
    void removeAllObjects();
    // Removes every equal element; always announces, even when nothing was removed.
    void removeObject(const pf::Value& object);
    // Index 0 is the oldest element. An index at or past count throws std::out_of_range. The count
    // does not change, so nothing is announced.
    void replaceObjectAtIndex(std::size_t index, const pf::Value& object);
    std::size_t indexOfObject(const pf::Value& object) const;
    bool containsObject(const pf::Value& object) const;

    std::size_t count() const { return queue_.size(); }
    // Nil when empty.
    pf::Value firstObject() const;
    pf::Value lastObject() const;
    // A copy of the elements, oldest first.
    pf::Array array() const { return pf::Array(queue_.begin(), queue_.end()); }

    const std::deque<pf::Value>& queue() const { return queue_; }
    void setQueue(std::deque<pf::Value> queue);

    std::string description() const override;

    static void describe(pf::ClassDescription<MVQueue>& d) { d.property("count", &MVQueue::count); }

private:
    std::deque<pf::Value> queue_;
};
