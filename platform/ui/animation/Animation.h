#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"
#include "platform/ui/animation/TimingFunction.h"

namespace pf {

// What an animation shows outside its active time: Removed shows the model value before and after
// it; Backwards holds its first value before it begins (a delayed animation), Forwards its last
// value after it ends (as long as it is not removed), Both does both.
enum class FillMode { Removed, Forwards, Backwards, Both };

// A timed change shown by a layer without changing the layer's own (model) value. A layer keeps a
// copy of the animation that is added to it, so an animation object can be set up once and added
// to several layers. Times are seconds of the shared clock (Clock::shared()).
class Animation : public Object {
public:
    static constexpr double DefaultDuration = 0.25;

    virtual std::shared_ptr<Animation> copy() const = 0;

    // 0 stands for the default duration.
    double duration() const { return duration_ > 0 ? duration_ : DefaultDuration; }
    void setDuration(double seconds) { duration_ = seconds; }
    // The clock time at which the animation starts; 0 means "when it is added to a layer", which
    // then sets the time.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double time) { beginTime_ = time; }
    const std::optional<TimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::optional<TimingFunction> f) { timingFunction_ = f; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    // Cycles to play (0 plays one; infinity plays forever); a reversing cycle plays forward, then
    // backward.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool reverses) { autoreverses_ = reverses; }

    // Told once on the first frame at or after the begin time, and once when the animation
    // stops: finished is true when it ran to its end, false when it was removed or replaced before.
    using StartHandler = std::function<void(const Animation&)>;
    using StopHandler = std::function<void(const Animation&, bool finished)>;
    void setDidStart(StartHandler handler) { didStart_ = std::move(handler); }
    void setDidStop(StopHandler handler) { didStop_ = std::move(handler); }
    const StartHandler& didStart() const { return didStart_; }
    const StopHandler& didStop() const { return didStop_; }

    // The whole active time, all cycles included.
    double activeDuration() const;
    double endTime() const { return beginTime_ + activeDuration(); }
    // The fraction of one cycle (0 to 1, before the timing function) that shows at `time`, or
    // nothing when the animation shows nothing then (see FillMode).
    std::optional<double> fractionAt(double time) const;

protected:
    Animation() = default;
    void copyTimingTo(Animation& other) const;

private:
    double duration_ = 0;
    double beginTime_ = 0;
    std::optional<TimingFunction> timingFunction_;
    FillMode fillMode_ = FillMode::Removed;
    bool removedOnCompletion_ = true;
    double repeatCount_ = 0;
    bool autoreverses_ = false;
    StartHandler didStart_;
    StopHandler didStop_;
};

// An animation of one property of a layer, named by a key path ("opacity", "position.x",
// "transform.scale.y", "borderColor").
class PropertyAnimation : public Animation {
public:
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
    // An additive animation adds its value to the value below it instead of replacing it.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool additive) { additive_ = additive; }

    // The value shown at a cycle fraction, given the value the property has below this animation
    // (the model value with earlier animations applied). Nothing when the animation's values do
    // not fit the property.
    virtual std::optional<Value> valueAt(double fraction, const Value& current) const = 0;

protected:
    explicit PropertyAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    void copyPropertyTo(PropertyAnimation& other) const;

private:
    std::string keyPath_;
    bool additive_ = false;
};

}  // namespace pf
