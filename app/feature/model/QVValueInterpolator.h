#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Value.h"

// Blends one property between its value at intensity 0 (base) and at intensity 1 (target).
class QVValueInterpolator {
public:
    using Block = std::function<pf::Value(const pf::Value& base, const pf::Value& target, double parameter)>;

    // An empty block fails a parameter assertion.
    explicit QVValueInterpolator(Block block);
    static std::shared_ptr<QVValueInterpolator> valueInterpolatorWithBlock(Block block) {
        return std::make_shared<QVValueInterpolator>(std::move(block));
    }

    pf::Value interpolatedValue(const pf::Value& base, const pf::Value& target, double parameter) const {
        return block_(base, target, parameter);
    }
    const Block& block() const { return block_; }

    // ((1 − t)·a) + (t·b) of two doubles; shared, made once.
    static const std::shared_ptr<QVValueInterpolator>& floatValueInterpolator();

private:
    Block block_;
};
