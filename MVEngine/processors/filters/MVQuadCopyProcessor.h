#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVQuad.h"

class MVQuadDrawer;

// Maps a quadrilateral of the input onto a quadrilateral of the output in perspective, with the
// passthrough program; the rest of the output keeps what it held. It can draw straight into a
// bound screen framebuffer too.
class MVQuadCopyProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVQuadCopyProcessor, MVOneShotImageProcessor)

public:
    // Both quads start as the whole textures: a plain resize.
    MVQuadCopyProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // In input pixels; used at the next processing call. A missing quad draws nothing.
    PF_PROPERTY(std::shared_ptr<MVQuad>, inputQuad, InputQuad)
    // In output pixels.
    PF_PROPERTY(std::shared_ptr<MVQuad>, outputQuad, OutputQuad)

    void setDefaultValues();
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;
    // Draws into the bound framebuffer of the given size, which shows `outputRect` of the output's
    // coordinates.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // Every corner c becomes scale × (c + translation), component by component. Nothing for no
    // quad, or for corners that make none (a scale without area or beyond
    // every bound, or one that mirrors).
    static std::shared_ptr<MVQuad> targetQuadFromQuad(const std::shared_ptr<const MVQuad>& quad, cv::Size2d scaleFactor,
                                                      cv::Point2d translation);

    const std::shared_ptr<MVQuadDrawer>& quadDrawer() const { return quadDrawer_; }

private:
    MVQuadCopyProcessor(std::shared_ptr<MVQuadDrawer> drawer, std::shared_ptr<MVTexture> input,
                        std::shared_ptr<MVTexture> output);

    std::shared_ptr<MVQuadDrawer> quadDrawer_;
};
