#pragma once

#include <memory>

#include "MVKit/MVVector.h"

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/processors/framework/MVGPUImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"

class MVFbo;
class MVTexture;

// A GPU processor of one pass from its input texture into its output texture, with any texture
// drawer. Besides processing the whole output it redraws a rectangle of it, or draws the result
// into the framebuffer that is bound (the screen) without touching the output.
class MVOneShotBaseImageProcessor : public MVGPUImageProcessor, public MVPartialProcessing, public MVScreenProcessing {
    PF_CLASS(MVOneShotBaseImageProcessor, MVGPUImageProcessor)

public:
    MVOneShotBaseImageProcessor(std::shared_ptr<MVTextureDrawer> drawer, std::shared_ptr<MVTexture> sourceTexture,
                                const UniformToTexture& auxiliaryTextures, std::shared_ptr<MVTexture> output);

    // The pass writes only `rect` of the output, from the matching rectangle of the source.
    void processInRect(const cv::Rect2d& rect) override;
    // The pass draws into whatever framebuffer is bound. An output rectangle without area shows
    // nothing, so nothing is drawn.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // The geometry of screen processing: what part of the source is drawn, and where the whole
    // output lands in the framebuffer so that `outputRect` fills it.
    virtual cv::Rect2d sourceRectForFramebufferSize(cv::Size2d size, const cv::Rect2d& outputRect,
                                                    cv::Size2d sourceTextureSize) const;
    virtual cv::Rect2d targetRectForFramebufferSize(cv::Size2d size, const cv::Rect2d& outputRect,
                                                    cv::Size2d originalFramebufferSize) const;

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }
    cv::Size2d inputSize() const;
    cv::Size2d outputSize() const;

protected:
    // The one draw of a partial or on-screen pass: `targetRect` in the output's framebuffer
    // `fbo`, or in the bound framebuffer of `framebufferSize` when there is none.
    struct RectDraw {
        cv::Rect2d targetRect;
        std::shared_ptr<MVFbo> fbo;
        cv::Size2d framebufferSize;
        cv::Rect2d sourceRect;
    };
    // Draws it with drawingDrawer(); a subclass may draw it in passes of its own.
    virtual void drawPartialOrScreenRect(const RectDraw& draw);
    // For a texture of the framebuffer's size that a pass drew with the draw's rectangles, the
    // same way up (fillPixelCacheForDraw): the scale (x, y) and offset (z, w) that take a
    // fragment's gl_FragCoord in the bound framebuffer's viewport to that pixel's texel.
    static MVVector4 framebufferTexelTransformForSize(cv::Size2d framebufferSize);
    // Draws the draw's rectangles with `drawer` into `fbo` (of the framebuffer's size) the way up
    // the bound framebuffer is, so that each texel is what the same draw computes at that pixel.
    static void drawPixelCacheForDraw(MVTextureDrawer& drawer, const RectDraw& draw, const std::shared_ptr<MVFbo>& fbo);
    // A new texture of the framebuffer's size in `format`, read texel for texel (nearest), that
    // `drawer` drew the draw's rectangles into (drawPixelCacheForDraw).
    static std::shared_ptr<MVTexture> pixelCacheForDraw(MVTextureDrawer& drawer, const RectDraw& draw,
                                                        MVGLPixelFormat format);

private:
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
};
