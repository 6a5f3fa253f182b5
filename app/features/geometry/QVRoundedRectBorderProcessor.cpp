/*
 * Draws the input photo over the whole output and lays a coloured band with a rounded opening on
 * top. The static functions turn the output's size and the width and corner settings into a path,
 * and process() fills it. Geometry is in output pixels, so it follows the output texture and not
 * the input.
 */
#include "app/features/geometry/QVRoundedRectBorderProcessor.h"

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/BitmapContext.h"

QVRoundedRectBorderProcessor::QVRoundedRectBorderProcessor(std::shared_ptr<MVTexture> inputTexture,
                                                           std::shared_ptr<MVTexture> outputTexture) {
    // Checked before the moves below, which leave the parameters null. process() uses both
    // textures without testing them.
    MVParameterAssert(inputTexture, "inputTexture");
    MVParameterAssert(outputTexture, "outputTexture");
    inputTexture_ = std::move(inputTexture);
    outputTexture_ = std::move(outputTexture);
}

void QVRoundedRectBorderProcessor::setInputTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture, "inputTexture");
    inputTexture_ = std::move(texture);
}

void QVRoundedRectBorderProcessor::setOutputTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture, "outputTexture");
    outputTexture_ = std::move(texture);
}

// Makes the band equally thick on all four sides, at width * size.width / 8. For 400 by 200 and
// width 0.4 the scales are 0.9 and 0.8, giving a 360 by 160 rectangle at (20, 20).
pf::Rect QVRoundedRectBorderProcessor::innerRectForSize(pf::Size size, double width) {
    const double sx = 1 - 0.25 * width;
    // For outputs wider than four times their height a wide border would turn the rectangle
    // inside out; at 0 the band covers the whole height.
    const double sy = std::max(1 - 0.25 * width * size.width / size.height, 0.0);
    const double w = size.width * sx, h = size.height * sy;
    return pf::Rect::make((size.width - w) / 2, (size.height - h) / 2, w, h);
}

// Measured on the whole output, not the inner rectangle, so widening the band alone does not
// change it until the limit in borderPathForSize applies.
double QVRoundedRectBorderProcessor::innerCornerRadiusForSize(pf::Size size, double cornerRadius) {
    return cornerRadius * 0.15 * std::min(size.width, size.height);
}

// The opening is the second shape of one path, so the path must be filled with the even-odd rule.
// For 1000 by 200, width 0.7 and corner radius 1, the inner height is 25, so the radius drops from
// 30 to 12.5.
pf::Path QVRoundedRectBorderProcessor::borderPathForSize(pf::Size size, double width, double cornerRadius) {
    pf::Path path;
    path.addRect(pf::Rect::make(0, 0, size.width, size.height));
    const pf::Rect inner = innerRectForSize(size, width);
    // Circular corners, limited to half the inner rectangle's shorter side.
    const double radius =
        std::min(innerCornerRadiusForSize(size, cornerRadius), std::min(inner.size.width, inner.size.height) / 2);
    path.addRoundedRect(inner, radius, radius);
    return path;
}

pf::Path QVRoundedRectBorderProcessor::constructBorderPath() const {
    const cv::Size2d size = outputTexture_->size();
    return borderPathForSize(pf::Size{size.width, size.height}, width(), cornerRadius());
}

void QVRoundedRectBorderProcessor::process() {
    const cv::Size2d size = outputTexture_->size();
    const pf::Path border = constructBorderPath();
    const MVVector3 c = color();
    const double alpha = opacity();
    const bool fast = fastRendering_;
    // Drawing is nested in this callback so that the image is used while the input is mapped.
    inputTexture_->mappedCGImage([&](const std::shared_ptr<pf::Image>& image, bool) {
        outputTexture_->drawWithCoreGraphics([&](pf::BitmapContext& context) {
            // Drawing happens in the bitmap's own pixels, whatever transform the context starts with.
            if (auto inverse = context.ctm().inverted()) context.concatCTM(*inverse);
            context.setShouldAntialias(!fast);
            context.setInterpolationQuality(fast ? pf::InterpolationQuality::None : pf::InterpolationQuality::High);
            const pf::Rect whole = pf::Rect::make(0, 0, size.width, size.height);
            // Copy, so that a photo with transparent parts does not keep what the output held.
            context.setBlendMode(pf::BlendMode::Copy);
            // Stretches the photo to the output's size, whatever its own proportions.
            context.drawImage(*image, whole);
            // Back to normal blending before the band, or a half-transparent colour would replace
            // the photo's pixels instead of mixing with them.
            context.setBlendMode(pf::BlendMode::Normal);
            if (alpha > 0) {
                context.setFillColor(pf::Color::rgba(c.x, c.y, c.z, alpha));
                // Even-odd leaves the opening unpainted, as it lies inside both shapes.
                context.fillPath(border, pf::FillRule::EvenOdd);
            }
        });
    });
}
