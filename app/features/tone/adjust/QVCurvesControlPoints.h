#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/ValueTransformer.h"

// The control points of the adjust feature's four tone curves (grey for all channels, then red,
// green and blue), each a dictionary from x to y as the curve interpolator reads it. A value
// object: it compares, copies, archives and maps to JSON by its four dictionaries.
//
// In JSON each curve is an object whose member names are the x values as decimal strings and
// whose members are the y values: the identity curve reads {"0": 0, "1": 1}. Reading parses each
// name back into a number. A curve read from JSON or an archive that the interpolator could not
// take (fewer than two points, entries that are not finite numbers, keys that meet as 32-bit
// floats) fails the read with an error naming the curve, so stored data never reaches it.
class QVCurvesControlPoints : public pf::Model {
    PF_CLASS(QVCurvesControlPoints, pf::Model)
public:
    PF_READONLY_PROPERTY(pf::Dictionary, greyControlPoints, GreyControlPoints)
    PF_READONLY_PROPERTY(pf::Dictionary, redControlPoints, RedControlPoints)
    PF_READONLY_PROPERTY(pf::Dictionary, greenControlPoints, GreenControlPoints)
    PF_READONLY_PROPERTY(pf::Dictionary, blueControlPoints, BlueControlPoints)

    QVCurvesControlPoints() = default;
    QVCurvesControlPoints(pf::Dictionary red, pf::Dictionary green, pf::Dictionary blue, pf::Dictionary grey);

    // Whether all four curves can be interpolated; the first failure names its curve.
    pf::Status validationStatus() const;
    pf::Status didLoad() override;

    // The one two-way transformation of a curve between JSON (names are decimal strings) and
    // the program (keys are numbers), shared by the four properties.
    static const std::shared_ptr<const pf::ValueTransformer>& controlPointsTransform();

    static void describe(pf::ClassDescription<QVCurvesControlPoints>& d);
};
