#pragma once

#include <opencv2/core/types.hpp>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

// The engine measures pixels in OpenCV's double-precision types; the platform's 2D drawing and the
// kit's geometry use the platform's. Both are origin-and-size with doubles, so nothing is lost
// either way.

inline cv::Point2d MVCVPoint(pf::Point point) {
    return {point.x, point.y};
}
inline cv::Size2d MVCVSize(pf::Size size) {
    return {size.width, size.height};
}
inline cv::Rect2d MVCVRect(const pf::Rect& rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

inline pf::Point MVPlatformPoint(const cv::Point2d& point) {
    return {point.x, point.y};
}
inline pf::Size MVPlatformSize(const cv::Size2d& size) {
    return {size.width, size.height};
}
inline pf::Rect MVPlatformRect(const cv::Rect2d& rect) {
    return pf::Rect::make(rect.x, rect.y, rect.width, rect.height);
}
