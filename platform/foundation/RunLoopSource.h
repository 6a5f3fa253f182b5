#pragma once

#include <memory>
#include <mutex>
#include <optional>

namespace pf {

class Clock;
class RunLoop;

// Something a run loop fires at the times of a clock: a timer or a display link. It belongs to at
// most one run loop, in one or more modes, until it is invalidated.
class RunLoopSource : public std::enable_shared_from_this<RunLoopSource> {
public:
    virtual ~RunLoopSource() = default;
    RunLoopSource(const RunLoopSource&) = delete;
    RunLoopSource& operator=(const RunLoopSource&) = delete;

    // Takes it out of its run loop for good and releases its callback (and what that holds).
    // Safe from any thread and from inside its own callback.
    void invalidate();
    bool isValid() const;
    // The run loop it was added to, while that lives.
    std::shared_ptr<RunLoop> runLoop() const;
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // A source counts as due this close to its time, so that a clock stepped by sums of float
    // intervals still reaches each time exactly once.
    static constexpr double Tolerance = 1e-7;

protected:
    explicit RunLoopSource(std::shared_ptr<Clock> clock);

    // With mutex_ held: the clock time of the next firing, or nothing while it waits for none.
    virtual std::optional<double> nextFireTimeLocked() const = 0;
    // Called by its run loop, without any lock, once the next firing time has come; it checks
    // again and returns whether it fired.
    virtual bool fireFromRunLoop() = 0;
    // With mutex_ held, when it is invalidated: hands over its callback, which is destroyed after
    // the lock is released (its captures may invalidate this very source as they go).
    virtual std::shared_ptr<void> takeCallbackLocked() = 0;
    // Tells the run loop to look at the source's time again.
    void wakeRunLoop() const;

    mutable std::mutex mutex_;
    bool valid_ = true;
    std::weak_ptr<RunLoop> runLoop_;
    const std::shared_ptr<Clock> clock_;

    friend class RunLoop;
};

}  // namespace pf
