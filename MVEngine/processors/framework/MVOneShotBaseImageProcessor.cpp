/*
 * Draws a single-pass result in part, either redrawing a rectangle of the output or drawing
 * straight into the bound framebuffer. Both entries preprocess, then give processWithPlacement a
 * callback that sets the drawer's source, works out the rectangles and passes them as a RectDraw
 * to drawPartialOrScreenRect, the point where a subclass can substitute its own passes. The static
 * pixel cache helpers serve such passes: they render a draw into a temporary texture and give the
 * transform for looking it up by fragment position.
 */
#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/framework/MVOneShotProcessingStrategy.h"
#include "MVKit/MVAssert.h"

namespace {

// The drawer is checked before anything is made for it.
std::shared_ptr<MVProcessingStrategy> strategyForDrawer(const std::shared_ptr<MVTextureDrawer>& drawer,
                                                        const std::shared_ptr<MVTexture>& sourceTexture,
                                                        const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(drawer);
    return std::make_shared<MVOneShotProcessingStrategy>(sourceTexture, output);
}

}  // namespace

// The base class is initialised before the members, so it and the strategy receive copies, and the
// parameters are moved from only afterwards.
MVOneShotBaseImageProcessor::MVOneShotBaseImageProcessor(std::shared_ptr<MVTextureDrawer> drawer,
                                                         std::shared_ptr<MVTexture> sourceTexture,
                                                         const UniformToTexture& auxiliaryTextures,
                                                         std::shared_ptr<MVTexture> output)
    : MVGPUImageProcessor(drawer, strategyForDrawer(drawer, sourceTexture, output), auxiliaryTextures),
      inputTexture_(std::move(sourceTexture)),
      outputTexture_(std::move(output)) {}

void MVOneShotBaseImageProcessor::processInRect(const cv::Rect2d& rect) {
    preprocess();
    processWithPlacement(
        [&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
            drawer()->setSourceTexture(placement->sourceTexture());
            cv::Size2d source = placement->sourceTexture()->size();
            cv::Size2d target = placement->targetFbo()->size();
            // Source and output may differ in size, so the rectangle is scaled per axis. For a
            // 200x100 source and a 400x400 output the factors are 0.5 and 0.25, and (40, 80, 100,
            // 200) reads (20, 20, 50, 50).
            double sx = source.width / target.width;
            double sy = source.height / target.height;
            cv::Rect2d sourceRect(rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy);
            drawPartialOrScreenRect({rect, placement->targetFbo(), target, sourceRect});
        },
        rect);
}

void MVOneShotBaseImageProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    processWithPlacement(
        [&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
            // targetRectForFramebufferSize divides by this width and height. The test is written
            // so that NaN also returns here; preprocessing has already run by then.
            if (!(outputRect.width > 0 && outputRect.height > 0)) return;
            drawer()->setSourceTexture(placement->sourceTexture());
            cv::Rect2d sourceRect = sourceRectForFramebufferSize(size, outputRect, placement->sourceTexture()->size());
            // The placement's framebuffer supplies only the output's size; the null `fbo` in the
            // draw below sends the pixels to the bound framebuffer instead.
            cv::Rect2d targetRect = targetRectForFramebufferSize(size, outputRect, placement->targetFbo()->size());
            drawPartialOrScreenRect({targetRect, nullptr, size, sourceRect});
        },
        cv::Rect2d());
}

void MVOneShotBaseImageProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    const auto drawing = drawingDrawer();
    if (draw.fbo)
        drawing->drawRect(draw.targetRect, draw.fbo, draw.sourceRect);
    else
        drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
}

// gl_FragCoord counts from the window's origin, not the viewport's, hence the negative offset.
// With a viewport at (10, 20) and a size of 100x200 the result is (0.01, 0.005, -0.1, -0.1), so
// fragment (60.5, 120.5) maps to (0.505, 0.5025), the centre of texel (50, 100). A GL context must
// be current.
MVVector4 MVOneShotBaseImageProcessor::framebufferTexelTransformForSize(cv::Size2d framebufferSize) {
    const cv::Rect2d viewport = MVGLContext::currentContext()->currentViewport();
    const double w = framebufferSize.width, h = framebufferSize.height;
    return {static_cast<float>(1 / w), static_cast<float>(1 / h), static_cast<float>(-viewport.x / w),
            static_cast<float>(-viewport.y / h)};
}

void MVOneShotBaseImageProcessor::drawPixelCacheForDraw(MVTextureDrawer& drawer, const RectDraw& draw,
                                                         const std::shared_ptr<MVFbo>& fbo) {
    // Uses the same call as an on-screen draw, with the size taken from the draw, so `fbo` must
    // have that size for texels and pixels to line up.
    const auto block = [&] { drawer.drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect); };
    if (MVGLContext::currentContext()->renderingToScreen())
        fbo->bindAndDrawOnScreen(block);
    else
        fbo->bindAndDraw(block);
}

std::shared_ptr<MVTexture> MVOneShotBaseImageProcessor::pixelCacheForDraw(MVTextureDrawer& drawer, const RectDraw& draw,
                                                                         MVGLPixelFormat format) {
    // The draw's own `fbo` plays no part; the size comes from framebufferSize, which processInRect
    // fills in too.
    auto texture = MVTexture::textureWithSize(draw.framebufferSize, format, true);
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    drawPixelCacheForDraw(drawer, draw, MVFbo::fboWithTexture(texture));
    return texture;
}

// The whole source is drawn whatever part is shown; the cropping comes from the target rectangle,
// which may reach beyond the framebuffer. The unused arguments are there for overrides.
cv::Rect2d MVOneShotBaseImageProcessor::sourceRectForFramebufferSize(cv::Size2d, const cv::Rect2d&,
                                                                     cv::Size2d sourceTextureSize) const {
    return {cv::Point2d(), sourceTextureSize};
}

// Scales the output so that outputRect covers the framebuffer, then shifts its corner to the
// origin. For a 200x100 framebuffer, a 400x200 output and outputRect (50, 25, 100, 50), both
// scales are 2 and the result is (-100, -50, 800, 400): output point (50, 25) lands on (0, 0) and
// (150, 75) on (200, 100). outputRect must have area.
cv::Rect2d MVOneShotBaseImageProcessor::targetRectForFramebufferSize(cv::Size2d size, const cv::Rect2d& outputRect,
                                                                     cv::Size2d originalFramebufferSize) const {
    double scaleX = size.width / outputRect.width;
    double scaleY = size.height / outputRect.height;
    return {-(outputRect.x * scaleX), -(outputRect.y * scaleY), originalFramebufferSize.width * scaleX,
            originalFramebufferSize.height * scaleY};
}

cv::Size2d MVOneShotBaseImageProcessor::inputSize() const {
    return inputTexture_->size();
}

cv::Size2d MVOneShotBaseImageProcessor::outputSize() const {
    return outputTexture_->size();
}
