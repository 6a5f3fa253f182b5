/*
 * Keeps the window's length fixed after the first push, so index i pairs with weight i; an empty
 * kernel leaves the window empty and yields 0.
 */
#include "MVEngine/painting/MVSlidingWindowFilter.h"

double MVSlidingWindowFilter::pushValueAndFilter(double value) {
    if (values_.empty()) {
        values_.assign(weights_.size(), value);
    } else {
        values_.pop_front();
        values_.push_back(value);
    }
    return weightedAverageForLastValue();
}

double MVSlidingWindowFilter::weightedAverageForLastValue() const {
    double sum = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) sum += weights_[i] * values_[i];
    return sum;
}
