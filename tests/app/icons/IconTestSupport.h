#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string_view>

#include "app/icons/QVPaintCodeLoader.h"
#include "app/icons/QVPaintCodeModule.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

namespace qvtest {

// Draws one icon straight into a fresh transparent bitmap of w × h pixels (one pixel per point),
// through the operation that the loader's selector rule finds. Empty when there is none.
inline cv::Mat renderIcon(const QVPaintCodeModule& module, std::string_view name, const pf::Rect& frame, int w, int h,
                          std::optional<pf::Color> color, double lineWidth) {
    const std::string selector = QVPaintCodeLoader::selectorForIconNamed(name, color, lineWidth);
    const QVPaintCodeModule::Operation* operation = module.operationForSelector(selector);
    if (!operation) return {};
    auto context = pf::BitmapContext::make(w, h, pf::BitmapFormat::RGBA8).value();
    QVIconDrawingArguments arguments{frame, std::nullopt, std::nullopt};
    if (color) arguments.color = color;
    if (lineWidth > 0) arguments.lineWidth = lineWidth;
    (*operation)(*context, arguments);
    context->flush();
    return context->makeImage()->mat().clone();
}

// Pixels whose alpha is above `threshold`, inside (or, with outside set, outside) the rect.
inline int inkCount(const cv::Mat& rgba, const cv::Rect& rect, bool outside = false, int threshold = 0) {
    int n = 0;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            if (rect.contains(cv::Point(x, y)) == outside) continue;
            if (rgba.at<cv::Vec4b>(y, x)[3] > threshold) ++n;
        }
    return n;
}

// The smallest rect holding every pixel with alpha above the threshold.
inline cv::Rect inkBounds(const cv::Mat& rgba, int threshold = 0) {
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    return cv::boundingRect(alpha > threshold);
}

// The main screen's scale for the life of the object.
class ScreenScaleScope {
public:
    explicit ScreenScaleScope(double scale) {
        pf::DeviceProfile profile = pf::DeviceProfile::phoneDefault();
        profile.scale = scale;
        profile.nativeScale = scale;
        pf::DeviceProfile::setCurrent(profile);
    }
    ~ScreenScaleScope() { pf::DeviceProfile::setCurrent(pf::DeviceProfile::phoneDefault()); }
    ScreenScaleScope(const ScreenScaleScope&) = delete;
    ScreenScaleScope& operator=(const ScreenScaleScope&) = delete;
};

}  // namespace qvtest
