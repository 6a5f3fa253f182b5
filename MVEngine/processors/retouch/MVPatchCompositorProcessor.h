#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVRotatedRect.h"

// Draws a seamless patch: over `targetRect` of the output, the source's `sourceRect` plus the
// membrane, blended over the target under it by the mask's red channel and `sourceOpacity`. The
// membrane and the mask cover exactly the patch. Only the target rect is drawn; the rest of the
// output keeps what it held. The output may be the target or the source itself: the pass then
// reads a copy taken before it draws.
//
// On screen (processToFramebufferWithSize) only the target rect is drawn too, placed as the whole
// output would be, and every pixel of it is computed from the source, the target, the membrane and
// the mask: nothing already in the framebuffer is read, and the output is not touched.
class MVPatchCompositorProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVPatchCompositorProcessor, MVOneShotImageProcessor)

public:
    // The target and the output must have one size (parameter assertion).
    MVPatchCompositorProcessor(std::shared_ptr<MVTexture> source, std::shared_ptr<MVTexture> target,
                               std::shared_ptr<MVTexture> membrane, std::shared_ptr<MVTexture> mask,
                               std::shared_ptr<MVTexture> output);

    // Weight of the moved source over the target (0 the target unchanged).
    PF_BOUNDED_PROPERTY(double, sourceOpacity, SourceOpacity, 0.0, 1.0, 1.0, writeSourceOpacity())

    // In source pixels; read at every draw.
    const std::shared_ptr<MVRotatedRect>& sourceRect() const { return sourceRect_; }
    void setSourceRect(std::shared_ptr<MVRotatedRect> rect);
    // In output (and target) pixels; also sets where the target is read.
    const std::shared_ptr<MVRotatedRect>& targetRect() const { return targetRect_; }
    void setTargetRect(std::shared_ptr<MVRotatedRect> rect);

    void setDefaultValues();
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;

protected:
    void drawPartialOrScreenRect(const RectDraw& draw) override;

    const std::shared_ptr<MVTexture>& source() const { return source_; }
    const std::shared_ptr<MVTexture>& target() const { return target_; }

private:
    void writeSourceOpacity();

    std::shared_ptr<MVTexture> source_, target_;
    std::shared_ptr<MVRotatedRect> sourceRect_, targetRect_;
};
