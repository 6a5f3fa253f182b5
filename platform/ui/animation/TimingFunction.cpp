#include "platform/ui/animation/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

// One coordinate of the Bézier through 0, p1, p2, 1 at parameter t.
double bezier(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

}  // namespace

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(std::clamp(c1x, 0.0, 1.0)), c1y_(c1y), c2x_(std::clamp(c2x, 0.0, 1.0)), c2y_(c2y) {}

TimingFunction TimingFunction::named(Name name) {
    switch (name) {
        case Name::Linear:
            return {};
        case Name::EaseIn:
            return {0.42, 0, 1, 1};
        case Name::EaseOut:
            return {0, 0, 0.58, 1};
        case Name::EaseInEaseOut:
            return {0.42, 0, 0.58, 1};
        case Name::Default:
            return {0.25, 0.1, 0.25, 1};
    }
    return {};
}

double TimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    if (c1x_ == c1y_ && c2x_ == c2y_) return x;
    if (x == 0 || x == 1) return x;
    // x(t) is monotonic because the control x values lie in [0, 1]: Newton steps from a good
    // start, with bisection where the slope vanishes.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(c1x_, c2x_, t) - x;
        if (std::fabs(err) < 1e-9) return bezier(c1y_, c2y_, t);
        const double slope = bezierSlope(c1x_, c2x_, t);
        if (std::fabs(slope) < 1e-6) break;
        t -= err / slope;
        if (t < 0 || t > 1) break;
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bezier(c1x_, c2x_, t);
        if (std::fabs(v - x) < 1e-10) break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return bezier(c1y_, c2y_, t);
}

}  // namespace pf
