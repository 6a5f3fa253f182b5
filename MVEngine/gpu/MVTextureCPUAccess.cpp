// The pixel reads of MVTexture (single pixels at locations in pixel coordinates).
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVSymmetricBoundaryCondition.h"

MVVector4 MVTexture::pixelValue(const cv::Point2d& location) {
    cv::Point point = samplingPointsFromLocations({location}).front();
    cv::Mat pixel = imageWithRect(cv::Rect2d(point.x, point.y, 1, 1));
    return MVPixelValueFromImage(pixel, 0, 0);
}

std::vector<MVVector4> MVTexture::pixelValues(const std::vector<cv::Point2d>& locations) {
    std::vector<MVVector4> values;
    values.reserve(locations.size());
    for (const cv::Point2d& location : locations) values.push_back(pixelValue(location));
    return values;
}

std::vector<cv::Point> MVTexture::samplingPointsFromLocations(const std::vector<cv::Point2d>& locations) const {
    std::vector<cv::Point> points;
    points.reserve(locations.size());
    for (const cv::Point2d& location : locations) {
        MVVector2 bounded = MVSymmetricBoundaryCondition::boundaryConditionForPoint(
            MVVector2{static_cast<float>(location.x), static_cast<float>(location.y)}, size());
        points.push_back(pixelSamplingPointWithBoundedLocation(bounded));
    }
    return points;
}

cv::Point MVTexture::pixelSamplingPointWithBoundedLocation(MVVector2 location) const {
    auto x = static_cast<std::int32_t>(std::floor(location.x));
    auto y = static_cast<std::int32_t>(std::floor(location.y));
    // A location on the right or bottom edge reads the last column or row.
    if (x == width() && width() != 0) x -= 1;
    if (y == height() && height() != 0) y -= 1;
    return {x, y};
}
