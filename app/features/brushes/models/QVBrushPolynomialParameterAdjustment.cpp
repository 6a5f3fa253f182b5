/*
 * Converts between a slider fraction and one brush value with three numbers read from the adjust
 * model, under key paths built once in the constructor. On the way out, applyToModel bends the
 * fraction with the exponent, has it placed in the range and passes the value to
 * qv_brushModelWithValues. On the way back, fractionForValue reads the same numbers and undoes
 * those steps in reverse order. The object keeps nothing but its key paths, so the result depends
 * on the arguments alone.
 */
#include "app/features/brushes/models/QVBrushPolynomialParameterAdjustment.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"

// The key path "flow" gives "minFlow", "maxFlow" and "flowExponent"; the adjust model's properties
// must be spelled this way to be found.
QVBrushPolynomialParameterAdjustment::QVBrushPolynomialParameterAdjustment(std::string keyPath)
    : keyPath_(std::move(keyPath)) {
    MVParameterAssert(!keyPath_.empty(), "keyPath");
    std::string capitalised = keyPath_;
    // std::toupper is undefined for a negative char, hence the cast to unsigned char first.
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    minKeyPath_ = "min" + capitalised;
    maxKeyPath_ = "max" + capitalised;
    exponentKeyPath_ = keyPath_ + "Exponent";
}

double QVBrushPolynomialParameterAdjustment::number(const QVBrushParameterAdjustBaseModel& adjustModel,
                                                    const std::string& keyPath) const {
    auto value = adjustModel.valueForKeyPath(keyPath);
    // A failed lookup and a value that is not a number fail the same assertion, which names the
    // adjust model's class and the key path.
    MVParameterAssert(value.ok() && value->isNumber(), "The %s has no number %s",
                      adjustModel.objectClass().name().c_str(), keyPath.c_str());
    return value->doubleValue();
}

pf::Result<std::shared_ptr<pf::Model>> QVBrushPolynomialParameterAdjustment::applyToModel(
    const pf::Model& model, double fraction, const QVBrushParameterAdjustBaseModel& adjustModel) const {
    const double exponent = number(adjustModel, exponentKeyPath_);
    // With exponent 2 the fraction 0.5 becomes 0.25, so a range from 2 to 10 gives 4 rather than
    // 6.
    if (exponent != 1) fraction = std::pow(fraction, exponent);
    const double value = qv_valueForFractionInRange(adjustModel, fraction, keyPath_);
    return qv_brushModelWithValues(model, pf::Dictionary{{pf::Value(keyPath_), pf::Value(value)}});
}

double QVBrushPolynomialParameterAdjustment::fractionForValue(double value,
                                                              const QVBrushParameterAdjustBaseModel& adjustModel) const {
    const double minimum = number(adjustModel, minKeyPath_);
    const double maximum = number(adjustModel, maxKeyPath_);
    const double exponent = number(adjustModel, exponentKeyPath_);
    // Equal ends would make the division below 0 / 0 or infinite; every fraction gives the same
    // value then, so 0 stands for them.
    if (maximum == minimum) return 0;
    // Limited before the root: the root of a negative ratio (a value below the minimum) is NaN.
    double ratio = std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    // The inverse of the power in applyToModel: in the range 2 to 10 with exponent 2, the value 4
    // has the ratio 0.25 and gives back 0.5.
    if (exponent != 1) ratio = std::pow(ratio, 1 / exponent);
    // A negative exponent can take the power out of the range again: the ratio 0.25 with exponent
    // -1 gives 4, returned as 1.
    return std::clamp(ratio, 0.0, 1.0);
}
