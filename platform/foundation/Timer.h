#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/RunLoopSource.h"

namespace pf {

// A one-shot or repeating timer fired by the run loop it was added to, in the modes it was added
// in, once its fire date has come on its clock. A repeating timer that missed firings (its loop was
// busy or in another mode, or the clock jumped) fires once and goes on at the next multiple of its
// interval after now. A one-shot timer is invalidated after it has fired. The run loop holds the
// timer, and so its callback, until it is invalidated.
class Timer final : public RunLoopSource {
    struct Passkey {};

public:
    using Callback = std::function<void(Timer&)>;

    // A timer that first fires `interval` seconds after now, on `clock` (the shared one when empty).
    // It does nothing until it is added to a run loop.
    static std::shared_ptr<Timer> make(double interval, bool repeats, Callback callback,
                                       std::shared_ptr<Clock> clock = nullptr);
    // The same, added to the current thread's run loop in the default mode.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);

    Timer(Passkey, double interval, bool repeats, Callback callback, std::shared_ptr<Clock> clock);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const;
    // Moves the next firing; the run loop looks at it again at once.
    void setFireDate(double date);

    // Calls the callback now, out of schedule; a one-shot timer is then invalidated, a repeating
    // one keeps its schedule. Does nothing once invalidated.
    void fire();

    // Repeating intervals are at least this long, so a zero interval cannot spin a run loop.
    static constexpr double MinimumRepeatInterval = 1e-4;

private:
    std::optional<double> nextFireTimeLocked() const override;
    bool fireFromRunLoop() override;
    std::shared_ptr<void> takeCallbackLocked() override;
    // Runs the callback of a firing that has set firing_.
    void call(const std::shared_ptr<Callback>& callback);

    const double interval_;
    const bool repeats_;
    double fireDate_;
    bool firing_ = false;
    std::shared_ptr<Callback> callback_;
};

}  // namespace pf
