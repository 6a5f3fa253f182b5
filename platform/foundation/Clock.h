#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pf {

// The source of time for timers, delayed dispatch and the display link. Times are seconds on a
// monotonic scale; only differences mean anything. Objects that wait for a time capture the clock
// that was shared when they were made, so a test that installs a manual clock steps everything
// made during the test, and work left over from an earlier clock never fires early on a new one.
class Clock {
public:
    virtual ~Clock() = default;

    virtual double now() const = 0;

    // How long a thread has to wait in real time until `seconds` of this clock have passed, or
    // infinity when the clock moves only when it is told to (waiters are then woken by the move).
    virtual double realSecondsFor(double seconds) const = 0;

    // The clock used by everything made from now on; a MonotonicClock until one is installed.
    static std::shared_ptr<Clock> shared();
    // Installs `clock` (the monotonic one when empty) and returns the one it replaces.
    static std::shared_ptr<Clock> exchangeShared(std::shared_ptr<Clock> clock);

    // Listeners are told, on the thread that moved it, after a clock that moves by hand has moved
    // (or the shared clock was exchanged), so that waiters for a deadline look again. A listener
    // may still be called once just after its removal. Not for general use: the dispatch
    // machinery and the run loops register here.
    using MoveListener = std::function<void()>;
    static std::uint64_t addMoveListener(MoveListener listener);
    static void removeMoveListener(std::uint64_t id);

protected:
    static void notifyMoved();
};

// The host's monotonic clock (seconds since an arbitrary start; it does not jump with the wall clock).
class MonotonicClock final : public Clock {
public:
    double now() const override;
    double realSecondsFor(double seconds) const override { return seconds; }
};

// Installs a clock as the shared one for the life of the scope (tests), restoring the previous one.
class SharedClockScope {
public:
    explicit SharedClockScope(std::shared_ptr<Clock> clock) : previous_(Clock::exchangeShared(std::move(clock))) {}
    ~SharedClockScope() { Clock::exchangeShared(std::move(previous_)); }
    SharedClockScope(const SharedClockScope&) = delete;
    SharedClockScope& operator=(const SharedClockScope&) = delete;

private:
    std::shared_ptr<Clock> previous_;
};

}  // namespace pf
