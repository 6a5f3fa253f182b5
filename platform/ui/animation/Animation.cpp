/*
 * Maps a clock time to a place within one cycle, from the begin time, duration, repeats and fill
 * mode, and copies these settings for the subclasses' copy methods.
 */
#include "platform/ui/animation/Animation.h"

#include <cmath>
#include <limits>

namespace pf {

// A duration of 2 with 3 reversing repeats is active for 2 · 3 · 2 = 12 seconds.
double Animation::activeDuration() const {
    const double cycles = repeatCount_ > 0 ? repeatCount_ : 1;
    if (std::isinf(cycles)) return std::numeric_limits<double>::infinity();
    return duration() * cycles * (autoreverses_ ? 2 : 1);
}

std::optional<double> Animation::fractionAt(double time) const {
    const double local = time - beginTime_;
    const double d = duration();
    if (local < 0) {
        if (fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both) return 0.0;
        return std::nullopt;
    }
    const double active = activeDuration();
    if (local >= active) {
        if (fillMode_ != FillMode::Forwards && fillMode_ != FillMode::Both) return std::nullopt;
        // A whole number of reversing cycles ends where it began.
        if (!autoreverses_) {
            const double cycles = repeatCount_ > 0 ? repeatCount_ : 1;
            const double whole = std::floor(cycles);
            // The held value is where play stopped: 2.5 cycles end at 0.5, while 2 cycles end at
            // 1, not at the 0 that fmod would give.
            return cycles == whole ? 1.0 : cycles - whole;
        }
        return 0.0;
    }
    const double cycle = autoreverses_ ? 2 * d : d;
    double t = std::fmod(local, cycle);
    // With d = 1, a local time of 1.25 lies on the way back and shows 0.75.
    if (autoreverses_ && t > d) t = cycle - t;
    return t / d;
}

// A new timing field must be added here too, or copies will lack it.
void Animation::copyTimingTo(Animation& o) const {
    o.duration_ = duration_;
    o.beginTime_ = beginTime_;
    o.timingFunction_ = timingFunction_;
    o.fillMode_ = fillMode_;
    o.removedOnCompletion_ = removedOnCompletion_;
    o.repeatCount_ = repeatCount_;
    o.autoreverses_ = autoreverses_;
    o.didStart_ = didStart_;
    o.didStop_ = didStop_;
}

void PropertyAnimation::copyPropertyTo(PropertyAnimation& o) const {
    copyTimingTo(o);
    o.keyPath_ = keyPath_;
    o.additive_ = additive_;
}

}  // namespace pf
