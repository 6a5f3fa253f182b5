#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/runtime/Object.h"

// A running weighted average over the last values, as many as the kernel has weights: the oldest
// value takes the first weight. The first value after a clear fills the whole window, so it comes
// out unchanged and later values follow with the lag the kernel sets.
class MVSlidingWindowFilter : public pf::Object {
public:
    explicit MVSlidingWindowFilter(std::vector<double> kernel) : weights_(std::move(kernel)) {}
    static std::shared_ptr<MVSlidingWindowFilter> filterWithKernel(std::vector<double> kernel) {
        return std::make_shared<MVSlidingWindowFilter>(std::move(kernel));
    }

    // Puts the value into the window (the oldest one drops out) and returns the filtered value.
    double pushValueAndFilter(double value);
    // Σ weight·value over the window; 0 while it is empty.
    double weightedAverageForLastValue() const;
    void clear() { values_.clear(); }

    const std::deque<double>& values() const { return values_; }
    const std::vector<double>& weights() const { return weights_; }

private:
    std::deque<double> values_;
    std::vector<double> weights_;
};
