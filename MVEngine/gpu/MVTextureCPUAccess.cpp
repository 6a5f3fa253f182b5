// The CPU views of MVTexture beyond plain matrices: single pixels at locations in pixel
// coordinates, and the bridges to the platform's 2D drawing.
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVSymmetricBoundaryCondition.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelConversion.h"

namespace {

// Only 8-bit channels reach 2D drawing; the channel count is checked by the callers' choice of
// colour space.
void assertDrawableDepth(int type) {
    MVAssert(CV_MAT_DEPTH(type) == CV_8U, "Texture has %d-bit channels, which is not supported for a CGBitmapContext",
             static_cast<int>(CV_ELEM_SIZE1(type) * 8));
}

// A platform image of a texture matrix (grey, or premultiplied RGBA). Grey and opaque pixels are
// the same in both forms and are shared unless a copy is asked for; other RGBA pixels are turned
// straight into new memory.
std::shared_ptr<pf::Image> platformImageOfMat(const cv::Mat& mat, bool copy, bool* copied) {
    cv::Mat pixels;
    if (mat.channels() == 4 && !MVAllPixelsOpaque(mat)) {
        pixels.create(mat.size(), CV_8UC4);
        for (int y = 0; y < mat.rows; ++y) {
            const cv::Vec4b* in = mat.ptr<cv::Vec4b>(y);
            cv::Vec4b* out = pixels.ptr<cv::Vec4b>(y);
            for (int x = 0; x < mat.cols; ++x) {
                const std::uint8_t a = in[x][3];
                out[x] = cv::Vec4b(pf::unpremultiply(in[x][0], a), pf::unpremultiply(in[x][1], a),
                                   pf::unpremultiply(in[x][2], a), a);
            }
        }
        copy = true;
    } else {
        pixels = copy ? mat.clone() : mat;
    }
    auto image = pf::Image::withMat(pixels);
    MVAssert(image.ok(), "Failed creating an image of the texture: %s", image.error().debugDescription().c_str());
    if (copied) *copied = copy;
    return *image;
}

}  // namespace

MVVector4 MVTexture::pixelValue(const cv::Point2d& location) {
    cv::Point point = samplingPointsFromLocations({location}).front();
    cv::Mat pixel = imageWithRect(cv::Rect2d(point.x, point.y, 1, 1));
    return MVPixelValueFromImage(pixel, 0, 0);
}

std::vector<MVVector4> MVTexture::pixelValues(const std::vector<cv::Point2d>& locations) {
    const std::vector<cv::Point> points = samplingPointsFromLocations(locations);
    std::vector<MVVector4> values;
    if (points.empty()) return values;
    // One read of the rectangle the points span, rather than a read from the GPU per point.
    const cv::Rect span = cv::boundingRect(points);
    const cv::Mat pixels = imageWithRect(cv::Rect2d(span));
    values.reserve(points.size());
    for (const cv::Point& point : points)
        values.push_back(MVPixelValueFromImage(pixels, point.x - span.x, point.y - span.y));
    return values;
}

std::vector<cv::Point> MVTexture::samplingPointsFromLocations(const std::vector<cv::Point2d>& locations) const {
    std::vector<cv::Point> points;
    points.reserve(locations.size());
    for (const cv::Point2d& location : locations) {
        MVVector2 bounded = MVSymmetricBoundaryCondition::boundaryConditionForPoint(
            MVVector2{static_cast<float>(location.x), static_cast<float>(location.y)}, size());
        // A location that is not a number, or too far out for a float, mirrors to no pixel at all;
        // converting it to a pixel index would read outside the image.
        MVParameterAssert(std::isfinite(bounded.x) && std::isfinite(bounded.y),
                          "Pixel location (%g, %g) is not a finite position in the texture", location.x, location.y);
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

// --- Bridges to 2D drawing

pf::ColorSpace MVTexture::newColorSpaceForMat(const cv::Mat& image) const {
    switch (image.channels()) {
        case 1:
            return pf::ColorSpace::DeviceGray;
        case 4:
            return pf::ColorSpace::DeviceRGB;
        default:
            MVAssert(false, "Texture has %d channels, which is not supported for a CGBitmapContext", image.channels());
    }
}

pf::BitmapFormat MVTexture::bitmapInfoForMat(const cv::Mat& image) const {
    return newColorSpaceForMat(image) == pf::ColorSpace::DeviceGray ? pf::BitmapFormat::Gray8
                                                                    : pf::BitmapFormat::PremultipliedRGBA8;
}

void MVTexture::mappedCGImage(const CGImageBlock& block) {
    MVParameterAssert(block);
    // Checked before mapping, so that a texture that cannot be drawn is not touched.
    newColorSpaceForMat(cv::Mat(1, 1, matType()));
    assertDrawableDepth(matType());
    mappedImageForReading([&](const cv::Mat& mapped, bool isCopy) {
        bool copied = false;
        std::shared_ptr<pf::Image> image = platformImageOfMat(mapped, false, &copied);
        block(image, isCopy || copied);
    });
}

void MVTexture::drawWithCoreGraphics(const CoreGraphicsBlock& block) {
    MVParameterAssert(block);
    pf::BitmapFormat format = bitmapInfoForMat(cv::Mat(1, 1, matType()));
    assertDrawableDepth(matType());
    mappedImageForWriting([&](cv::Mat* mapped, bool) {
        auto context = pf::BitmapContext::create(mapped->data, width(), height(), mapped->step[0], format);
        MVAssert(context.ok(), "Failed creating bitmap context: %s", context.error().debugDescription().c_str());
        block(**context);
        (*context)->flush();
    });
}

std::shared_ptr<pf::Image> MVTexture::debugQuickLookObject() {
    newColorSpaceForMat(cv::Mat(1, 1, matType()));
    assertDrawableDepth(matType());
    std::shared_ptr<pf::Image> image;
    mappedImageForReading([&](const cv::Mat& mapped, bool) { image = platformImageOfMat(mapped, true, nullptr); });
    return image;
}
