/*
 * Keeps the elements in one deque, oldest at the front, and does each edit that can change their
 * number inside a changeValue block on "count", so observers hear of it around the edit. Popping
 * and the first, last and all removals return before that block when the queue is empty. Replacing
 * an element works outside it, and the lookups read the deque directly.
 */
#include "MVKit/MVQueue.h"

#include <algorithm>
#include <stdexcept>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

namespace {
// Has to match the property name registered in describe(), which observers use.
constexpr const char* kCount = "count";
}

void MVQueue::pushObject(const pf::Value& object) {
    MVParameterAssert(!object.isNil(), "A nil object cannot be added to a queue");
    changeValue(kCount, [&] { queue_.push_back(object); });
}

pf::Value MVQueue::popObject() {
    if (queue_.empty()) return {};
    pf::Value object;
    // The element is moved out before pop_front destroys its slot.
    changeValue(kCount, [&] {
        object = std::move(queue_.front());
        queue_.pop_front();
    });
    return object;
}

void MVQueue::removeFirstObject() {
    if (queue_.empty()) return;
    changeValue(kCount, [&] { queue_.pop_front(); });
}

void MVQueue::removeLastObject() {
    if (queue_.empty()) return;
    changeValue(kCount, [&] { queue_.pop_back(); });
}

void MVQueue::removeAllObjects() {
    if (queue_.empty()) return;
    changeValue(kCount, [&] { queue_.clear(); });
}

void MVQueue::removeObject(const pf::Value& object) {
    changeValue(kCount, [&] { std::erase(queue_, object); });
}

void MVQueue::replaceObjectAtIndex(std::size_t index, const pf::Value& object) {
    MVParameterAssert(!object.isNil(), "A nil object cannot be added to a queue");
    // With three elements, index 3 throws and reports [0 .. 2]; an empty queue reports 0 because
    // size() - 1 would wrap around.
    if (index >= queue_.size())
        throw std::out_of_range(MVStringWithFormat("Index %zu beyond bounds [0 .. %zu] of the queue", index,
                                                   queue_.empty() ? 0 : queue_.size() - 1));
    queue_[index] = object;
}

std::size_t MVQueue::indexOfObject(const pf::Value& object) const {
    auto found = std::find(queue_.begin(), queue_.end(), object);
    // Finds the oldest of several equal elements.
    return found == queue_.end() ? NotFound : static_cast<std::size_t>(found - queue_.begin());
}

bool MVQueue::containsObject(const pf::Value& object) const {
    return indexOfObject(object) != NotFound;
}

pf::Value MVQueue::firstObject() const {
    return queue_.empty() ? pf::Value() : queue_.front();
}

pf::Value MVQueue::lastObject() const {
    return queue_.empty() ? pf::Value() : queue_.back();
}

void MVQueue::setQueue(std::deque<pf::Value> queue) {
    // Announces even when the new deque has the same number of elements.
    changeValue(kCount, [&] { queue_ = std::move(queue); });
}

std::string MVQueue::description() const {
    return MVStringWithFormat("<%s: %p, %s>", className().c_str(), static_cast<const void*>(this),
                              pf::Value(array()).description().c_str());
}
