/*
 * Decides when a timer is due and runs its callback, either for the run loop or on a direct call
 * to fire(). Both routes claim the firing by setting firing_ under mutex_, take their own
 * reference to the callback, and enter call() once the lock is released. There the destructor of a
 * local object clears the flag and invalidates a one-shot timer.
 */
#include "platform/foundation/Timer.h"

#include <cmath>
#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {
double effectiveInterval(double interval, bool repeats) {
    if (!(interval > 0)) interval = 0;  // also NaN
    // A one-shot timer may keep 0. A repeating one given 0 gets 1e-4, which also keeps the
    // division in fireFromRunLoop() away from zero.
    return repeats && interval < Timer::MinimumRepeatInterval ? Timer::MinimumRepeatInterval : interval;
}
}  // namespace

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Callback callback, std::shared_ptr<Clock> clock) {
    if (!callback) throw std::invalid_argument("Timer::make needs a callback");
    return std::make_shared<Timer>(Passkey{}, interval, repeats, std::move(callback),
                                   clock ? std::move(clock) : Clock::shared());
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    auto timer = make(interval, repeats, std::move(callback));
    RunLoop::current()->addTimer(timer, RunLoop::DefaultMode);
    return timer;
}

Timer::Timer(Passkey, double interval, bool repeats, Callback callback, std::shared_ptr<Clock> clock)
    : RunLoopSource(std::move(clock)),
      interval_(effectiveInterval(interval, repeats)),
      repeats_(repeats),
      fireDate_(clock_->now() + interval_),
      callback_(std::make_shared<Callback>(std::move(callback))) {}

double Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

void Timer::setFireDate(double date) {
    {
        std::lock_guard lock(mutex_);
        fireDate_ = date;
    }
    wakeRunLoop();
}

std::optional<double> Timer::nextFireTimeLocked() const {
    if (firing_) return std::nullopt;
    return fireDate_;
}

std::shared_ptr<void> Timer::takeCallbackLocked() {
    // A firing under way holds its own reference, so the callback outlives this move.
    return std::move(callback_);
}

bool Timer::fireFromRunLoop() {
    std::shared_ptr<Callback> callback;
    {
        std::lock_guard lock(mutex_);
        // Refusing while firing_ is set keeps a callback that runs a run loop from being entered
        // again.
        if (!valid_ || firing_) return false;
        double now = clock_->now();
        if (now + Tolerance < fireDate_) return false;
        if (repeats_) {
            // Missed firings collapse into this one; the schedule keeps its phase.
            double missed = std::floor((now + Tolerance - fireDate_) / interval_);
            // With interval 1, a fire date of 10 and now at 12.5, missed is 2 and the next date is
            // 13. Moving the date before the callback runs lets a setFireDate() made inside the
            // callback stand.
            fireDate_ += (missed + 1) * interval_;
        }
        callback = callback_;
        firing_ = true;
    }
    call(callback);
    return true;
}

void Timer::fire() {
    std::shared_ptr<Callback> callback;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || firing_) return;
        callback = callback_;
        firing_ = true;
    }
    call(callback);
}

void Timer::call(const std::shared_ptr<Callback>& callback) {
    // Also when the callback throws: a one-shot timer has had its one firing.
    struct Done {
        Timer* timer;
        ~Done() {
            {
                std::lock_guard lock(timer->mutex_);
                timer->firing_ = false;
            }
            if (!timer->repeats_) timer->invalidate();
        }
    } done{this};
    (*callback)(*this);
}

}  // namespace pf
