/*
 * The timer is a small state machine around one-shot platform timers: a set timer_ means running,
 * and timeToSchedule_ with resumeTime_ tells how much waiting remains. Starting goes through
 * resume() and stopping through pause(), so platform timers are created and dropped in one place
 * each. A firing reaches action(), which calls the target and, when repeating, schedules the next
 * period.
 */
#include "app/foundation/utilities/QVTimer.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/runtime/Object.h"

std::shared_ptr<QVTimer> QVTimer::startedTimerWithTimeInterval(double interval,
                                                               const std::shared_ptr<pf::Object>& target,
                                                               std::string selector, bool repeats) {
    auto timer = pausedTimerWithTimeInterval(interval, target, std::move(selector), repeats);
    timer->start();
    return timer;
}

std::shared_ptr<QVTimer> QVTimer::pausedTimerWithTimeInterval(double interval,
                                                              const std::shared_ptr<pf::Object>& target,
                                                              std::string selector, bool repeats) {
    return std::make_shared<QVTimer>(Passkey{}, interval, target, std::move(selector), repeats);
}

QVTimer::QVTimer(Passkey, double interval, const std::shared_ptr<pf::Object>& target, std::string selector,
                 bool repeats)
    : timeInterval_(interval),
      target_(target),
      selector_(std::move(selector)),
      repeats_(repeats),
      timeToSchedule_(interval) {
    // Checked at creation because the call in action() skips a name without a handler silently.
    if (!target || !target->respondsTo(selector_))
        MVRaiseParameterAssertion("[target respondsToSelector:selector]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "Target " + (target ? target->description() : std::string("(null)")) +
                                      " does not respond to selector " + selector_);
}

QVTimer::~QVTimer() {
    if (timer_) timer_->invalidate();
}

double QVTimer::timeLeft() const {
    if (!resumeTime_) return timeToSchedule_;
    // With 10 s scheduled at clock time 100, the answer at 104 is 6; pausing then stores that 6
    // for the next resume().
    return timeToSchedule_ - (pf::Clock::shared()->now() - *resumeTime_);
}

void QVTimer::start() {
    if (running()) return;
    timeToSchedule_ = timeInterval_;
    resume();
}

void QVTimer::pause() {
    if (!running()) return;
    // Has to precede the reset, since timeLeft() subtracts the time elapsed since resumeTime_.
    timeToSchedule_ = timeLeft();
    resumeTime_.reset();
    timer_->invalidate();
    timer_.reset();
}

void QVTimer::resume() {
    if (running()) return;
    resumeTime_ = pf::Clock::shared()->now();
    // The platform timer holds this timer until it fires or is invalidated. A firing of a
    // platform timer that has since been replaced is ignored, so one period never fires twice.
    auto self = shared_from_this();
    std::shared_ptr<pf::Timer> scheduled;
    // The remaining time is negative if the timer was paused after it fell due but before it
    // fired; it is then scheduled with no delay.
    scheduled = pf::Timer::make(std::max(0.0, timeToSchedule_), false, [self](pf::Timer& fired) {
        if (self->timer_.get() == &fired) self->action();
    });
    // Set before the timer joins the run loop, because the callback acts only if timer_ is the one
    // that fired.
    timer_ = scheduled;
    pf::RunLoop::current()->addTimer(scheduled);
}

void QVTimer::stop() {
    if (!running()) return;
    pause();
    // Replaces the remainder that pause() has just stored, so the order matters.
    timeToSchedule_ = timeInterval_;
}

void QVTimer::action() {
    // Keeps this timer alive while the handler may drop the last outside reference to it.
    const auto self = shared_from_this();
    if (const auto target = target_.lock()) qv_safePerformSelector(*target, selector_);
    if (repeats_) {
        // timer_ still holds the fired timer, and start() does nothing while it is set. The new
        // period begins after the handler returns: a 1 s interval with a 0.2 s handler repeats
        // about every 1.2 s.
        stop();
        start();
    }
}
