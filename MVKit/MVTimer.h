#pragma once

#include <functional>
#include <memory>

#include "MVKit/MVTimeProvider.h"

// A stopwatch over a replaceable clock. Stopped when made; start() and stop() switch between
// stopped and running, and each is ignored in the state it would lead to. Belongs to one thread.
class MVTimer {
public:
    // On the host's monotonic clock.
    MVTimer();
    explicit MVTimer(std::shared_ptr<MVTimeProvider> timeProvider);

    // Runs the block on a new timer and returns the seconds it took. A null block fails a
    // parameter assertion.
    static double timeForBlock(const std::function<void()>& block);

    void start();
    // Seconds since the start or the previous split. Meant for a running timer; on a stopped one
    // it measures from the clock's zero.
    double split();
    // Seconds since the start; 0 on a stopped timer, which stays as it is.
    double stop();

    const std::shared_ptr<MVTimeProvider>& timeProvider() const { return timeProvider_; }
    void setTimeProvider(std::shared_ptr<MVTimeProvider> timeProvider) { timeProvider_ = std::move(timeProvider); }
    // The time of the last start, and of the last start or split; 0 while stopped.
    double startTime() const { return startTime_; }
    double splitTime() const { return splitTime_; }
    bool isRunning() const { return isRunning_; }

private:
    std::shared_ptr<MVTimeProvider> timeProvider_;
    double startTime_ = 0;
    double splitTime_ = 0;
    bool isRunning_ = false;
};
