/*
 * Runs a callback on a grid of frames laid over the clock, where frame n begins at n / rate
 * seconds. The run loop fires it once the next frame is due, while step() fires it at a time the
 * caller gives. Both record the frame's times and set firing_ under the mutex, then run the
 * callback with the mutex released.
 */
#include "platform/foundation/DisplayLink.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback, std::shared_ptr<Clock> clock) {
    if (!callback) throw std::invalid_argument("DisplayLink::make needs a callback");
    return std::make_shared<DisplayLink>(Passkey{}, std::move(callback), clock ? std::move(clock) : Clock::shared());
}

DisplayLink::DisplayLink(Passkey, Callback callback, std::shared_ptr<Clock> clock)
    : RunLoopSource(std::move(clock)), callback_(std::make_shared<Callback>(std::move(callback))) {
    std::lock_guard lock(mutex_);
    restartLocked();
}

void DisplayLink::addToRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode) {
    if (!runLoop) throw std::invalid_argument("DisplayLink::addToRunLoop needs a run loop");
    {
        std::lock_guard lock(mutex_);
        // Frames that passed before the link was added are not owed.
        restartLocked();
    }
    runLoop->addSource(std::static_pointer_cast<RunLoopSource>(shared_from_this()), mode);
}

void DisplayLink::removeFromRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode) {
    if (runLoop) runLoop->removeSource(this, &mode);
}

bool DisplayLink::isPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void DisplayLink::setPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        if (paused_ == paused) return;
        paused_ = paused;
        if (!paused) restartLocked();
    }
    wakeRunLoop();
}

int DisplayLink::preferredFramesPerSecond() const {
    std::lock_guard lock(mutex_);
    return preferred_;
}

void DisplayLink::setPreferredFramesPerSecond(int framesPerSecond) {
    {
        std::lock_guard lock(mutex_);
        preferred_ = std::max(framesPerSecond, 0);
        // nextFrame_ is a number on the old rate's grid: frame 61 begins at 1.017 s at 60 per
        // second, but at 2.033 s at 30.
        restartLocked();
    }
    wakeRunLoop();
}

double DisplayLink::timestamp() const {
    std::lock_guard lock(mutex_);
    return timestamp_;
}

double DisplayLink::duration() const {
    std::lock_guard lock(mutex_);
    return 1.0 / rateLocked();
}

double DisplayLink::targetTimestamp() const {
    std::lock_guard lock(mutex_);
    return targetTimestamp_;
}

std::int64_t DisplayLink::frameIndexLocked(double time) const {
    // The tolerance counts a time just short of a frame's start as inside that frame, so rounding
    // does not lose it.
    return static_cast<std::int64_t>(std::floor((time + Tolerance) * rateLocked()));
}

void DisplayLink::restartLocked() {
    // At 60 per second and clock 1.0, this gives frame 61.
    nextFrame_ = frameIndexLocked(clock_->now()) + 1;
    targetTimestamp_ = static_cast<double>(nextFrame_) / rateLocked();
}

std::optional<double> DisplayLink::nextFireTimeLocked() const {
    if (paused_ || firing_) return std::nullopt;
    return static_cast<double>(nextFrame_) / rateLocked();
}

std::shared_ptr<void> DisplayLink::takeCallbackLocked() {
    // A call in progress holds its own reference, so the callback outlives this move until it
    // returns.
    return std::move(callback_);
}

bool DisplayLink::fireFromRunLoop() {
    std::shared_ptr<Callback> callback;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || paused_ || firing_) return false;
        double rate = rateLocked();
        double now = clock_->now();
        if (now + Tolerance < nextFrame_ / rate) return false;
        // The latest frame that has begun; never one before the frame that was due.
        auto frame = std::max(nextFrame_, frameIndexLocked(now));
        // Late passes skip frames instead of catching up: at 60 per second with frame 61 due, a
        // pass at 1.06 s takes frame 63, stamps it 1.05 and leaves 64 next.
        timestamp_ = frame / rate;
        targetTimestamp_ = (frame + 1) / rate;
        nextFrame_ = frame + 1;
        callback = callback_;
        firing_ = true;
    }
    call(callback);
    return true;
}

void DisplayLink::step(double time) {
    if (!std::isfinite(time)) throw std::invalid_argument("DisplayLink::step needs a finite time");
    std::shared_ptr<Callback> callback;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || paused_ || firing_) return;
        double rate = rateLocked();
        timestamp_ = time;
        targetTimestamp_ = time + 1.0 / rate;
        // The run loop does not repeat a stepped frame, and stepping to an earlier time does not
        // move the schedule back.
        nextFrame_ = std::max(nextFrame_, frameIndexLocked(time) + 1);
        callback = callback_;
        firing_ = true;
    }
    call(callback);
}

void DisplayLink::call(const std::shared_ptr<Callback>& callback) {
    // Clears firing_ even when the callback throws; otherwise the link would never fire again.
    struct Done {
        DisplayLink* link;
        ~Done() {
            std::lock_guard lock(link->mutex_);
            link->firing_ = false;
        }
    } done{this};
    (*callback)(*this);
}

}  // namespace pf
