#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pf {
class Object;
class Timer;
}  // namespace pf

// A timer that calls a handler of a target after an interval, once or repeatedly, and can be
// paused and resumed without losing the time already waited. It schedules one-shot platform
// timers on the current thread's run loop (default mode) and on the shared clock, so tests step
// it with a manual clock. A scheduled timer keeps itself alive until it fires or is paused; the
// target is held weakly. Not thread-safe: one thread, the one whose run loop fires it.
class QVTimer : public std::enable_shared_from_this<QVTimer> {
    struct Passkey {};

public:
    // A target that does not answer to `selector` fails a parameter assertion.
    static std::shared_ptr<QVTimer> startedTimerWithTimeInterval(double interval,
                                                                 const std::shared_ptr<pf::Object>& target,
                                                                 std::string selector, bool repeats);
    static std::shared_ptr<QVTimer> pausedTimerWithTimeInterval(double interval,
                                                                const std::shared_ptr<pf::Object>& target,
                                                                std::string selector, bool repeats);
    QVTimer(Passkey, double interval, const std::shared_ptr<pf::Object>& target, std::string selector, bool repeats);
    ~QVTimer();
    QVTimer(const QVTimer&) = delete;
    QVTimer& operator=(const QVTimer&) = delete;

    double timeInterval() const { return timeInterval_; }
    bool repeats() const { return repeats_; }
    const std::string& selector() const { return selector_; }
    double timeToSchedule() const { return timeToSchedule_; }
    std::optional<double> resumeTime() const { return resumeTime_; }
    bool running() const { return timer_ != nullptr; }
    // The wait still to come; below zero once a one-shot timer has fired and time goes on.
    double timeLeft() const;

    // From paused: waits the full interval. Running: nothing.
    void start();
    // Running: keeps the time left and stops the platform timer. Paused: nothing.
    void pause();
    // From paused: waits what was left. Running: nothing.
    void resume();
    // Running: pauses and resets the wait to the full interval. Paused: nothing.
    void stop();

private:
    // Called by the platform timer that was scheduled last.
    void action();

    const double timeInterval_;
    const std::weak_ptr<pf::Object> target_;
    const std::string selector_;
    const bool repeats_;
    double timeToSchedule_;
    std::optional<double> resumeTime_;
    std::shared_ptr<pf::Timer> timer_;
};
