/*
 * Keeps a count under one mutex and acts when it falls back to zero: the leave() that brings it
 * there wakes the waiting threads and submits the stored notify blocks. The list is emptied then,
 * so a block is submitted once. Queues are called with the mutex released.
 */
#include "platform/foundation/DispatchGroup.h"

#include <chrono>
#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ThreadPool.h"

namespace pf {

std::shared_ptr<DispatchGroup> DispatchGroup::make() {
    return std::make_shared<DispatchGroup>(Passkey{});
}

void DispatchGroup::enter() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void DispatchGroup::leave() {
    decltype(notifications_) due;
    {
        std::lock_guard lock(mutex_);
        if (count_ == 0) throw std::logic_error("DispatchGroup::leave() without a matching enter()");
        if (--count_ > 0) return;
        due.swap(notifications_);
        zero_.notify_all();
    }
    for (auto& [queue, block] : due) queue->async(std::move(block));
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block) {
    if (!queue || !block) throw std::invalid_argument("DispatchGroup::notify needs a queue and a block");
    {
        std::lock_guard lock(mutex_);
        // Test and store share one lock, so a leave() on another thread cannot reach zero between
        // them and strand the block.
        if (count_ > 0) {
            notifications_.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

void DispatchGroup::wait() {
    ThreadPool::BlockingScope blocking;
    std::unique_lock lock(mutex_);
    zero_.wait(lock, [this] { return count_ == 0; });
}

bool DispatchGroup::wait(double seconds) {
    // Infinity and other huge limits could overflow when turned into clock ticks, so they wait
    // without one. Negative and NaN limits become zero below.
    if (seconds >= 1e6) {
        wait();
        return true;
    }
    ThreadPool::BlockingScope blocking;
    std::unique_lock lock(mutex_);
    auto limit = std::chrono::duration<double>(seconds > 0 ? seconds : 0.0);
    return zero_.wait_for(lock, limit, [this] { return count_ == 0; });
}

std::size_t DispatchGroup::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace pf
