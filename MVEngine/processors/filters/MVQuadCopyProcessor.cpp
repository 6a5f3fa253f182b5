/*
 * Draws a quad of the input into a quad of the output, either as a pass of a processing run or
 * straight into the bound framebuffer. Both ways use one quad drawer, which the base class holds
 * as its drawer too, and read the quads at the time of drawing. The framebuffer way has no
 * placement, so it sets the source itself and maps the output quad to framebuffer pixels first.
 */
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"

#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"

// The input is copied into both arguments: their order of evaluation is unspecified, and a move
// could empty it before the drawer is made.
MVQuadCopyProcessor::MVQuadCopyProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVQuadCopyProcessor(
          MVQuadDrawer::drawerWithProgram(
              programFactory()->programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source()),
              input),
          input, std::move(output)) {}

MVQuadCopyProcessor::MVQuadCopyProcessor(std::shared_ptr<MVQuadDrawer> drawer, std::shared_ptr<MVTexture> input,
                                         std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(drawer, std::move(input), {}, std::move(output)), quadDrawer_(std::move(drawer)) {
    setDefaultValues();
}

void MVQuadCopyProcessor::setDefaultValues() {
    const cv::Size2d in = inputTexture()->size(), out = outputTexture()->size();
    setInputQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, in.width, in.height)));
    setOutputQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, out.width, out.height)));
}

void MVQuadCopyProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    quadDrawer_->drawQuad(outputQuad(), placement->targetFbo(), inputQuad());
}

void MVQuadCopyProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    quadDrawer_->setSourceTexture(inputTexture());
    // An outputRect of 100 × 50 at (50, 0) shown in 200 × 100 pixels scales by 2, so the corner
    // (60, 10) lands at (20, 20).
    auto target = targetQuadFromQuad(outputQuad(), {size.width / outputRect.width, size.height / outputRect.height},
                                     {-outputRect.x, -outputRect.y});
    quadDrawer_->drawQuadInFramebufferWithSize(target, size, inputQuad());
}

std::shared_ptr<MVQuad> MVQuadCopyProcessor::targetQuadFromQuad(const std::shared_ptr<const MVQuad>& quad,
                                                                cv::Size2d scaleFactor, cv::Point2d translation) {
    if (!quad) return nullptr;
    MVQuadCorners corners = quad->corners();
    for (pf::Point& corner : corners) {
        corner = {scaleFactor.width * (corner.x + translation.x), scaleFactor.height * (corner.y + translation.y)};
        // An outputRect with a zero side makes the caller's scale infinite or NaN, which ends here
        // as no quad.
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return nullptr;
    }
    return MVQuad::safeQuadWithCorners(corners);
}
