#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVPrimitiveParameterizedObject.h"

// A change of parametric value: breakpoint i is the new value at which the normalised position
// i / (n - 1) lies, with linear interpolation between breakpoints and extrapolation along the
// first and last intervals beyond them. Arc length is the main use: breakpoints that are running
// lengths along a sampled curve read the curve by distance.
class MVReparameterization final : public MVPrimitiveParameterizedObject {
public:
    // At least two values, strictly increasing (parameter assertions).
    explicit MVReparameterization(std::vector<double> mapping);
    static std::shared_ptr<MVReparameterization> withMapping(std::vector<double> mapping) {
        return std::make_shared<MVReparameterization>(std::move(mapping));
    }

    // The normalised position of the value (0 to 1 inside the range).
    double floatForParametricValue(double value) const override;
    double minParametricValue() const override { return mapping_.front(); }
    double maxParametricValue() const override { return mapping_.back(); }
    const std::vector<double>& mapping() const { return mapping_; }

    // Every breakpoint moved by the offset; an offset of 0 gives this object.
    std::shared_ptr<const MVReparameterization> reparameterizationShiftedByOffset(double offset) const;

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override { return MVHashOfDoubles(mapping_); }

    // Arc length: the object's x and y read at numberOfSamples evenly spaced parametric values,
    // the running lengths of the polyline through them, starting at minParametricValue. More than
    // one sample, both keys among the object's keys (parameter assertions); a polyline with two
    // samples at one place has no strictly increasing lengths and is refused the same way.
    static std::shared_ptr<MVReparameterization> arcLengthReparameterizationForObject(
        const MVParameterizedObject& object, std::size_t numberOfSamples, double minParametricValue,
        const std::string& xKey, const std::string& yKey);
    // numberOfSamples values from the object's minimum to its maximum; one sample is the minimum,
    // none gives none.
    static std::vector<double> parametricValuesForObject(const MVParameterizedObject& object,
                                                         std::size_t numberOfSamples);
    // Running lengths from minParametricValue; the lists must have one length and not be empty
    // (parameter assertions).
    static std::vector<double> distancesForXCoordinates(const std::vector<double>& xCoordinates,
                                                        const std::vector<double>& yCoordinates,
                                                        double minParametricValue);

private:
    static void validateMapping(const std::vector<double>& mapping);
    std::vector<double> mapping_;
};
