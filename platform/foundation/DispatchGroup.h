#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pf {

class DispatchQueue;

// Counts outstanding work. Blocks submitted with the group and explicit enter()s raise the count;
// finished blocks and leave()s lower it; when it reaches zero the waiters return and the notify
// blocks are submitted to their queues. All members may be called from any thread.
class DispatchGroup {
    struct Passkey {};

public:
    static std::shared_ptr<DispatchGroup> make();
    explicit DispatchGroup(Passkey) {}
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    // A leave() without a matching enter() is a programming error.
    void leave();

    // Submits `block` to `queue` once the count is zero: now when it already is, else when the
    // outstanding work has finished. An empty queue or block is a programming error.
    void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);

    // Blocks the calling thread until the count is zero.
    void wait();
    // The same with a limit in real seconds; false when the limit passed first.
    bool wait(double seconds);

    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable zero_;
    std::size_t count_ = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifications_;
};

}  // namespace pf
