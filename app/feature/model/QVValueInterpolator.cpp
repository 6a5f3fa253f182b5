/*
 * Holds a blending function and supplies one shared linear blend of two doubles: 2 and 6 at t =
 * 0.25 give 1.5 + 1.5 = 3.
 */
#include "app/feature/model/QVValueInterpolator.h"

#include "MVKit/MVAssert.h"

QVValueInterpolator::QVValueInterpolator(Block block) : block_(std::move(block)) {
    MVParameterAssert(block_);
}

const std::shared_ptr<QVValueInterpolator>& QVValueInterpolator::floatValueInterpolator() {
    static const auto shared = valueInterpolatorWithBlock([](const pf::Value& a, const pf::Value& b, double t) {
        return pf::Value(((1 - t) * a.doubleValue()) + (t * b.doubleValue()));
    });
    return shared;
}
