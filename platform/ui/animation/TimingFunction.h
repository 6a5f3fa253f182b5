#pragma once

#include <array>

namespace pf {

// The pace of an animation: a cubic Bézier from (0, 0) to (1, 1) whose x is the elapsed fraction
// of the duration and whose y is the fraction of the change applied. The control points of the
// named curves are the published ones of the platform (and of CSS).
class TimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    TimingFunction() = default;  // linear
    TimingFunction(double c1x, double c1y, double c2x, double c2y);
    static TimingFunction named(Name name);

    // y for x in [0, 1] (clamped). The control points' x values are clamped to [0, 1] so that the
    // curve stays a function of time.
    double evaluate(double x) const;

    std::array<double, 4> controlPoints() const { return {c1x_, c1y_, c2x_, c2y_}; }
    bool operator==(const TimingFunction&) const = default;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

}  // namespace pf
