#pragma once

#include <optional>

#include "app/tutorials/signals/QVSignalAbstractValueChange.h"

// Strikes when an adjusted value (QVValueAdjustedEvent's `value`) has moved more than the
// threshold away from the first value seen since the last reset; that first value never strikes.
class QVSignalValueChange : public QVSignalAbstractValueChange {
    PF_CLASS(QVSignalValueChange, QVSignalAbstractValueChange)
public:
    const std::optional<double>& lastValue() const { return lastValue_; }
    void setLastValue(std::optional<double> value) { lastValue_ = value; }

    void recordValue(const pf::Object& event) override;
    void reset() override { lastValue_.reset(); }
    const pf::Class& triggerBaseClass() const override;

private:
    std::optional<double> lastValue_;
};
