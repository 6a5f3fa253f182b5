/*
 * Picks a start and an end from the from, to and by values, eases the cycle fraction, and blends
 * between the two through AnimatableValue. Copying runs up the class chain, each level copying its
 * own fields.
 */
#include "platform/ui/animation/BasicAnimation.h"

#include "platform/ui/animation/AnimatableValue.h"

namespace pf {

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
    return std::make_shared<BasicAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
    auto c = std::make_shared<BasicAnimation>(keyPath());
    copyBasicTo(*c);
    return c;
}

void BasicAnimation::copyBasicTo(BasicAnimation& o) const {
    copyPropertyTo(o);
    o.from_ = from_;
    o.to_ = to_;
    o.by_ = by_;
}

double BasicAnimation::progress(double fraction) const {
    return timingFunction() ? timingFunction()->evaluate(fraction) : fraction;
}

// The order of the cases decides: with from and to both set, by is ignored. Nothing is returned
// when a sum or difference cannot be formed.
std::optional<Value> BasicAnimation::valueAt(double fraction, const Value& current) const {
    Value start, end;
    const bool hasFrom = !from_.isNil(), hasTo = !to_.isNil(), hasBy = !by_.isNil();
    if (hasFrom && hasTo) {
        start = from_, end = to_;
    } else if (hasFrom && hasBy) {
        auto sum = AnimatableValue::combine(from_, by_);
        if (!sum) return std::nullopt;
        start = from_, end = *sum;
    } else if (hasBy && hasTo) {
        // For transforms the difference divides scales: to 3 with by 2 starts at 1.5.
        auto difference = AnimatableValue::combine(to_, by_, -1);
        if (!difference) return std::nullopt;
        start = *difference, end = to_;
    } else if (hasFrom) {
        start = from_, end = current;
    } else if (hasTo) {
        start = current, end = to_;
    } else if (hasBy) {
        auto sum = AnimatableValue::combine(current, by_);
        if (!sum) return std::nullopt;
        start = current, end = *sum;
    } else {
        return current;
    }
    Value v = AnimatableValue::interpolate(start, end, progress(fraction));
    // The blended value is itself the offset here, so a current of 10 and a blend of 4 show 14.
    if (isAdditive()) return AnimatableValue::combine(current, v);
    return v;
}

}  // namespace pf
