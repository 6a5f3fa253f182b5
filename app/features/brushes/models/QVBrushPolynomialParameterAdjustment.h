#pragma once

#include <string>

#include "app/features/brushes/models/QVBrushParameterAdjustment.h"

// A brush value along a power curve: for the key path k ("flow", "sigma") the adjust model keeps
// min<K>, max<K> and <k>Exponent e; the fraction f gives min + (max − min) × f^e, clamped between
// min and max, and a value v gives back ((v − min) / (max − min))^(1/e). The ratio is limited to
// [0, 1] before the root is taken, so a value outside the range gives 0 or 1, never NaN. With e
// exactly 1 no power is taken.
class QVBrushPolynomialParameterAdjustment : public QVBrushParameterAdjustment, public QVBrushParameterValueMapping {
public:
    // The key path must not be empty (parameter assertion).
    explicit QVBrushPolynomialParameterAdjustment(std::string keyPath);

    const std::string& keyPath() const { return keyPath_; }
    const std::string& minKeyPath() const { return minKeyPath_; }
    const std::string& maxKeyPath() const { return maxKeyPath_; }
    const std::string& exponentKeyPath() const { return exponentKeyPath_; }

    pf::Result<std::shared_ptr<pf::Model>> applyToModel(const pf::Model& model, double fraction,
                                                       const QVBrushParameterAdjustBaseModel& adjustModel) const override;
    double fractionForValue(double value, const QVBrushParameterAdjustBaseModel& adjustModel) const override;

private:
    double number(const QVBrushParameterAdjustBaseModel& adjustModel, const std::string& keyPath) const;

    std::string keyPath_, minKeyPath_, maxKeyPath_, exponentKeyPath_;
};
