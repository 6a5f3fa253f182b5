#pragma once

#include <limits>
#include <memory>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/ClassDescription.h"

// The drawing parameters of the shape drawer: line width, shadow width, and the fill, stroke and
// shadow colours (RGBA in [0, 1], not premultiplied). Every shape takes a copy when it is made, so
// changing the parameters later affects only shapes made afterwards. Widths are in target pixels.
class MVShapeDrawerParams : public pf::Object {
    PF_CLASS(MVShapeDrawerParams, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    static constexpr double kLargestWidth = std::numeric_limits<double>::max();

    // Width of a shape's line, in target pixels.
    PF_BOUNDED_PROPERTY(double, lineWidth, LineWidth, 1.0, kLargestWidth, 1.0)
    // Width of the shadow beside the line, in target pixels (0 none).
    PF_BOUNDED_PROPERTY(double, shadowWidth, ShadowWidth, 0.0, kLargestWidth, 0.0)
    // Colour inside a closed shape.
    PF_BOUNDED_PROPERTY(MVVector4, fillColor, FillColor, (MVVector4{}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 1, 1, 1}))
    // Colour of a shape's line.
    PF_BOUNDED_PROPERTY(MVVector4, strokeColor, StrokeColor, (MVVector4{}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 1, 1, 1}))
    // Colour of a shape's shadow.
    PF_BOUNDED_PROPERTY(MVVector4, shadowColor, ShadowColor, (MVVector4{}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0, 0, 0, 1}))

    double lineRadius() const { return lineWidth() * 0.5; }

    // A new object with the five values given through the setters (so all count as set).
    std::shared_ptr<MVShapeDrawerParams> copy() const;
    // Of this class (or a subclass) with exactly equal values, colours component by component.
    bool isEqual(const pf::Object& other) const override;
};
