#pragma once

#include "app/tutorials/signals/QVSignalAbstractValueChange.h"

// Strikes when the raw drag steps (QVValueAdjustedRawEvent's `translation`, in fractions of the
// canvas) have together travelled further than the threshold: the sum of the steps' lengths.
class QVSignalValueDistance : public QVSignalAbstractValueChange {
    PF_CLASS(QVSignalValueDistance, QVSignalAbstractValueChange)
public:
    double distance() const { return distance_; }
    void setDistance(double distance) { distance_ = distance; }

    void recordValue(const pf::Object& event) override;
    void reset() override { distance_ = 0; }
    const pf::Class& triggerBaseClass() const override;

private:
    double distance_ = 0;
};
