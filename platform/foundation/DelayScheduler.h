#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pf {

class Clock;

// Holds work until a deadline of its clock has passed, then starts it (DispatchQueue::after).
// Deadlines of a clock that moves by hand are checked on the thread that moves it, before the move
// returns; deadlines of the monotonic clock by one waiting thread.
class DelayScheduler {
public:
    static DelayScheduler& shared();

    // `fire` runs once `clock` reads `deadline` or later; it must only hand work on (it runs on the
    // scheduler's thread or on the thread that moved the clock), never wait.
    void schedule(std::shared_ptr<Clock> clock, double deadline, std::function<void()> fire);

    std::size_t pendingCount() const;

private:
    DelayScheduler();
    void fireDue();
    void threadLoop();

    struct Entry {
        double deadline;
        std::uint64_t order;
        std::shared_ptr<Clock> clock;
        std::function<void()> fire;
    };

    mutable std::mutex mutex_;
    // Held while due entries are taken and fired, so two firers never reorder them.
    std::mutex firingMutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;  // sorted by deadline, then order of scheduling
    std::uint64_t nextOrder_ = 0;
    std::uint64_t generation_ = 0;
    bool threadStarted_ = false;
};

}  // namespace pf
