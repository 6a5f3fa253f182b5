/*
 * Keeps the process-wide clock and the list of listeners, and implements how the monotonic and the
 * manual clock tell time. Exchanging the shared clock or moving a manual one ends in notifyMoved,
 * which calls the listeners on the same thread. No lock is held during those calls, so a listener
 * may itself ask for the shared clock or register another listener.
 */
#include "platform/foundation/Clock.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/foundation/ManualClock.h"

namespace pf {

namespace {

// clockMutex guards the clock; listenerMutex guards the listeners and nextId. The two are not held
// together, so they need no locking order.
struct SharedState {
    std::mutex clockMutex;
    std::shared_ptr<Clock> clock = std::make_shared<MonotonicClock>();
    std::mutex listenerMutex;
    std::vector<std::pair<std::uint64_t, Clock::MoveListener>> listeners;
    std::uint64_t nextId = 1;
};

// Never destroyed: worker threads may still ask for the time while the process exits.
SharedState& state() {
    static SharedState* s = new SharedState;
    return *s;
}

}  // namespace

std::shared_ptr<Clock> Clock::shared() {
    auto& s = state();
    std::lock_guard lock(s.clockMutex);
    return s.clock;
}

std::shared_ptr<Clock> Clock::exchangeShared(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<MonotonicClock>();
    auto& s = state();
    std::shared_ptr<Clock> previous;
    {
        std::lock_guard lock(s.clockMutex);
        previous = std::exchange(s.clock, std::move(clock));
    }
    // Comes after the lock is released, since a listener that calls shared() would otherwise block
    // on clockMutex.
    notifyMoved();
    return previous;
}

std::uint64_t Clock::addMoveListener(MoveListener listener) {
    auto& s = state();
    std::lock_guard lock(s.listenerMutex);
    s.listeners.emplace_back(s.nextId, std::move(listener));
    return s.nextId++;
}

void Clock::removeMoveListener(std::uint64_t id) {
    auto& s = state();
    std::lock_guard lock(s.listenerMutex);
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
}

void Clock::notifyMoved() {
    // Called outside the lock: a listener may make a run loop, which registers one of its own.
    // A listener may therefore run once more after its removal; each one copes with that.
    std::vector<MoveListener> listeners;
    {
        auto& s = state();
        std::lock_guard lock(s.listenerMutex);
        for (const auto& entry : s.listeners) listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners) listener();
}

double MonotonicClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ManualClock::realSecondsFor(double) const {
    return std::numeric_limits<double>::infinity();
}

void ManualClock::advance(double seconds) {
    // Written as a negation so that NaN is refused too; a step of zero passes and still notifies.
    if (!(seconds >= 0.0)) throw std::invalid_argument("ManualClock::advance: the step must not be negative");
    double current = now_.load(std::memory_order_acquire);
    // A failed exchange reloads `current`, so the sum is made anew: concurrent steps of 1 and 2
    // move the clock by 3.
    while (!now_.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel)) {
    }
    notifyMoved();
}

void ManualClock::setNow(double time) {
    double current = now_.load(std::memory_order_acquire);
    do {
        // Checked again on each retry, because another thread may have moved the clock past `time`
        // meanwhile. A refusal leaves the time as it was and notifies nobody.
        if (!(time >= current)) throw std::invalid_argument("ManualClock::setNow: the clock cannot go back");
    } while (!now_.compare_exchange_weak(current, time, std::memory_order_acq_rel));
    notifyMoved();
}

}  // namespace pf
