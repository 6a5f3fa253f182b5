/*
 * Keeps two marks on one clock: start() sets both and split() moves only the second, so stop()
 * still measures the whole run. Started at 10, a split at 12 gives 2, another at 15 gives 3, and
 * stopping at 16 gives 6.
 */
#include "MVKit/MVTimer.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVDefaultTimeProvider.h"

MVTimer::MVTimer() : MVTimer(std::make_shared<MVDefaultTimeProvider>()) {}

MVTimer::MVTimer(std::shared_ptr<MVTimeProvider> timeProvider) : timeProvider_(std::move(timeProvider)) {
    MVParameterAssert(timeProvider_ != nullptr);
}

double MVTimer::timeForBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
    // The timer is local, so nested calls do not disturb each other's marks.
    MVTimer timer;
    timer.start();
    block();
    return timer.stop();
}

void MVTimer::start() {
    if (isRunning_) return;
    startTime_ = timeProvider_->currentTime();
    splitTime_ = startTime_;
    isRunning_ = true;
}

double MVTimer::split() {
    const double now = timeProvider_->currentTime();
    const double elapsed = now - splitTime_;
    splitTime_ = now;
    return elapsed;
}

double MVTimer::stop() {
    if (!isRunning_) return 0;
    const double elapsed = timeProvider_->currentTime() - startTime_;
    startTime_ = 0;
    splitTime_ = 0;
    isRunning_ = false;
    return elapsed;
}
