#pragma once

#include <opencv2/core/types.hpp>

#include "platform/graphics/Point.h"

// What the shape drawer asks of every shape it holds: to draw itself into the bound framebuffer,
// and its translation (where its local origin lies in the target), rotation about that origin
// (radians) and opacity.
class MVDrawableShape {
public:
    virtual ~MVDrawableShape() = default;

    virtual void drawInFramebufferWithSize(cv::Size2d framebufferSize) = 0;
    virtual pf::Point translation() const = 0;
    virtual void setTranslation(pf::Point translation) = 0;
    virtual double rotationAngle() const = 0;
    virtual void setRotationAngle(double angle) = 0;
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
};
