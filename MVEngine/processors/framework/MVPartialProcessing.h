#pragma once

#include <opencv2/core/types.hpp>

// A processor that can redraw only a rectangle of its output (in output pixels), leaving the rest
// of the output as it was.
class MVPartialProcessing {
public:
    virtual ~MVPartialProcessing() = default;
    virtual void processInRect(const cv::Rect2d& rect) = 0;
};
