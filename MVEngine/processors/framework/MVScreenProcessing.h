#pragma once

#include <opencv2/core/types.hpp>

// A processor that can draw its result straight into the framebuffer the caller has bound (the
// canvas's screen), showing the rectangle `outputRect` of its output (in output pixels) over the
// whole framebuffer of `size` pixels, without writing its output texture.
class MVScreenProcessing {
public:
    virtual ~MVScreenProcessing() = default;
    virtual void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) = 0;

    // Whether a screen pass of `size` showing `outputRect` would first make images of its own from
    // the input (long on a large photo), which prepareScreenPass can make ahead. None by default.
    virtual bool screenPassNeedsPreparation(cv::Size2d, const cv::Rect2d&) const { return false; }
    // Makes ahead what such a screen pass makes before it draws, and draws nothing: the pass then
    // only draws, with the same result as without it. Runs with the context the pass uses current
    // (it may be lent to another thread meanwhile).
    virtual void prepareScreenPass(cv::Size2d, const cv::Rect2d&) {}
};
