/*
 * Turns an elapsed fraction into a value. The timing function of the whole animation bends the
 * fraction, the key times pick a segment, the segment's own timing function bends the place within
 * it, and the calculation mode decides how its ends are blended. An additive animation then
 * combines the result with the current value.
 */
#include "platform/ui/animation/KeyframeAnimation.h"

#include <algorithm>

#include "platform/ui/animation/AnimatableValue.h"

namespace pf {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(std::string keyPath) {
    return std::make_shared<KeyframeAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    auto c = std::make_shared<KeyframeAnimation>(keyPath());
    copyPropertyTo(*c);
    c->values_ = values_;
    c->keyTimes_ = keyTimes_;
    c->timingFunctions_ = timingFunctions_;
    c->mode_ = mode_;
    return c;
}

std::vector<double> KeyframeAnimation::effectiveKeyTimes() const {
    const std::size_t n = values_.size();
    bool usable = keyTimes_.size() == n;
    for (std::size_t i = 1; usable && i < n; ++i) usable = keyTimes_[i] >= keyTimes_[i - 1];
    if (usable) return keyTimes_;
    std::vector<double> times(n);
    // Discrete values each take an equal share; the others reach the last value at the end.
    const double steps = mode_ == CalculationMode::Discrete ? double(n) : double(n > 1 ? n - 1 : 1);
    // Four values get the times 0, 1/4, 1/2, 3/4 when discrete and 0, 1/3, 2/3, 1 otherwise.
    for (std::size_t i = 0; i < n; ++i) times[i] = double(i) / steps;
    return times;
}

std::optional<Value> KeyframeAnimation::valueAt(double fraction, const Value& current) const {
    if (values_.empty()) return current;
    if (timingFunction()) fraction = timingFunction()->evaluate(fraction);
    const std::size_t n = values_.size();
    const auto times = effectiveKeyTimes();
    Value v;
    if (n == 1 || fraction <= times.front()) {
        v = values_.front();
    } else if (fraction >= times.back() && (mode_ != CalculationMode::Discrete || fraction >= 1)) {
        v = values_.back();
    } else {
        // The segment [times[i], times[i + 1]) that holds the fraction.
        std::size_t i = std::size_t(std::upper_bound(times.begin(), times.end(), fraction) - times.begin()) - 1;
        i = std::min(i, n - 1);
        // A discrete value holds beyond the last key time, so i can be the last index, which has
        // no segment after it.
        if (mode_ == CalculationMode::Discrete || i + 1 >= n) {
            v = values_[i];
        } else {
            // With times 0, 0.5, 1 and a fraction of 0.6, i is 1 and t is (0.6 − 0.5) / 0.5 = 0.2.
            const double span = times[i + 1] - times[i];
            double t = span > 0 ? (fraction - times[i]) / span : 1;
            if (i < timingFunctions_.size()) t = timingFunctions_[i].evaluate(t);
            if (mode_ == CalculationMode::Cubic) {
                // The curve needs a neighbour on both sides; in the first and last segments the
                // end value is used twice.
                const Value& p0 = values_[i > 0 ? i - 1 : i];
                const Value& p3 = values_[i + 2 < n ? i + 2 : i + 1];
                v = AnimatableValue::cubic(p0, values_[i], values_[i + 1], p3, t);
            } else {
                v = AnimatableValue::interpolate(values_[i], values_[i + 1], t);
            }
        }
    }
    if (isAdditive()) return AnimatableValue::combine(current, v);
    return v;
}

}  // namespace pf
