#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation/Animation.h"

namespace pf {

// An animation through a list of values. Key times (fractions of the duration, rising from 0 to 1,
// one per value) say when each value is reached; without them the values are spread evenly.
// Between two values the change is paced by the segment's timing function when one is given.
//   Linear: straight blends between neighbouring values.
//   Discrete: each value holds until the next key time (without key times, each holds for an
//             equal share of the duration); the last holds at the end.
//   Cubic: a Catmull-Rom curve through the values, so that the motion has no corners.
class KeyframeAnimation : public PropertyAnimation {
public:
    enum class CalculationMode { Linear, Discrete, Cubic };

    static std::shared_ptr<KeyframeAnimation> withKeyPath(std::string keyPath);
    explicit KeyframeAnimation(std::string keyPath) : PropertyAnimation(std::move(keyPath)) {}

    const Array& values() const { return values_; }
    void setValues(Array values) { values_ = std::move(values); }
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    // Key times that are not one per value, or that fall, are ignored (the values are spread evenly).
    void setKeyTimes(std::vector<double> times) { keyTimes_ = std::move(times); }
    const std::vector<TimingFunction>& timingFunctions() const { return timingFunctions_; }
    // One per segment (values − 1); a shorter list leaves the remaining segments linear.
    void setTimingFunctions(std::vector<TimingFunction> functions) { timingFunctions_ = std::move(functions); }
    CalculationMode calculationMode() const { return mode_; }
    void setCalculationMode(CalculationMode mode) { mode_ = mode; }

    std::shared_ptr<Animation> copy() const override;
    std::optional<Value> valueAt(double fraction, const Value& current) const override;

private:
    std::vector<double> effectiveKeyTimes() const;

    Array values_;
    std::vector<double> keyTimes_;
    std::vector<TimingFunction> timingFunctions_;
    CalculationMode mode_ = CalculationMode::Linear;
};

}  // namespace pf
