#pragma once

#include <opencv2/core/types.hpp>

// A processor that can draw its result straight into the framebuffer the caller has bound (the
// canvas's screen), showing the rectangle `outputRect` of its output (in output pixels) over the
// whole framebuffer of `size` pixels, without writing its output texture.
class MVScreenProcessing {
public:
    virtual ~MVScreenProcessing() = default;
    virtual void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) = 0;
};
