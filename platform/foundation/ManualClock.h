#pragma once

#include <atomic>

#include "platform/foundation/Clock.h"

namespace pf {

// A clock that stands still until it is moved by hand. Tests install one (SharedClockScope) and
// advance it; delayed blocks are handed to their queues, and waiting run loops woken, before
// advance() returns, so a test never sleeps.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now_(start) {}

    double now() const override { return now_.load(std::memory_order_acquire); }
    double realSecondsFor(double) const override;

    // Moves the clock forward; a negative step is a programming error (the clock is monotonic).
    void advance(double seconds);
    // Moves the clock to `time`, which must not lie before now().
    void setNow(double time);

private:
    std::atomic<double> now_;
};

}  // namespace pf
