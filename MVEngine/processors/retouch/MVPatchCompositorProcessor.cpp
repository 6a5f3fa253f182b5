/*
 * Composites a patch by drawing one rotated rectangle with a shader that reads source, target,
 * membrane and mask. The target rectangle plays two parts: it places the drawn geometry, and as a
 * matrix uniform it tells the shader where to read the target under the patch. Both must describe
 * the same place, so the matrix is rewritten whenever the rectangle is set. Draws into a
 * framebuffer object and draws to the screen take different paths, the latter rescaling the
 * drawing frame.
 */
#include "MVEngine/processors/retouch/MVPatchCompositorProcessor.h"

#include <glm/gtc/matrix_transform.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/retouch/MVPatchCompositorFsh.h"
#include "MVEngine/processors/retouch/MVPatchCompositorVsh.h"
#include "MVKit/MVAssert.h"

namespace {

// Hands the source back so that the checks run inside the base constructor's argument list, before
// the base is built.
std::shared_ptr<MVTexture> checkedSource(std::shared_ptr<MVTexture> source, const std::shared_ptr<MVTexture>& target,
                                         const std::shared_ptr<MVTexture>& membrane,
                                         const std::shared_ptr<MVTexture>& mask,
                                         const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(source && target && membrane && mask && output);
    // The target rectangle is in pixels of both textures, so one rectangle can serve for reading
    // and drawing only while their sizes agree.
    MVParameterAssert(target->size() == output->size(), "Target and output textures should have the same size");
    return source;
}

// The unit square onto the rotated rect, as the rect drawer maps it, divided by the texture size.
glm::mat3 unitSquareToNormalisedRect(const MVRotatedRect& rect, cv::Size2d size) {
    const pf::Rect& r = rect.rect();
    const auto w = static_cast<float>(r.size.width), h = static_cast<float>(r.size.height);
    const glm::vec3 center(static_cast<float>(r.origin.x + r.size.width / 2),
                           static_cast<float>(r.origin.y + r.size.height / 2), 0);
    // The steps apply to a point in reverse: scale to pixels, centre on the origin, rotate, move
    // into place. With origin (10, 20), size 40 x 20, angle 0 and a 100 x 100 texture, (1, 1)
    // becomes (40, 20), then (20, 10), then (50, 40), and finally (0.5, 0.4).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
    m = glm::rotate(m, static_cast<float>(rect.angle()), glm::vec3(0, 0, 1));
    m = glm::translate(m, glm::vec3(-w / 2, -h / 2, 0));
    m = glm::scale(m, glm::vec3(w, h, 1));
    // The depth axis is dropped: the x and y columns keep their planar parts, and the translation
    // in the fourth column becomes the third of a homogeneous 2D matrix.
    glm::mat3 plane(1.0f);
    for (int column : {0, 1}) plane[column] = glm::vec3(m[column][0], m[column][1], 0);
    plane[2] = glm::vec3(m[3][0], m[3][1], 1);
    glm::mat3 normalise(1.0f);
    normalise[0][0] = 1.0f / static_cast<float>(size.width);
    normalise[1][1] = 1.0f / static_cast<float>(size.height);
    // Division by the texture size comes last so that the rotation happens in pixels; on a texture
    // that is not square, rotating normalised coordinates would skew the rectangle.
    return normalise * plane;
}

}  // namespace

MVPatchCompositorProcessor::MVPatchCompositorProcessor(std::shared_ptr<MVTexture> source,
                                                       std::shared_ptr<MVTexture> target,
                                                       std::shared_ptr<MVTexture> membrane,
                                                       std::shared_ptr<MVTexture> mask,
                                                       std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPatchCompositorVsh::source(), MVPatchCompositorFsh::source(),
                              checkedSource(source, target, membrane, mask, output),
                              {{MVPatchCompositorFsh::targetTexture(), target},
                               {MVPatchCompositorFsh::membraneTexture(), membrane},
                               {MVPatchCompositorFsh::maskTexture(), mask}},
                              output),
      source_(std::move(source)),
      target_(std::move(target)) {
    // Needs source_ and target_, so it runs in the body, once they are initialised.
    setDefaultValues();
}

void MVPatchCompositorProcessor::setDefaultValues() {
    const cv::Size2d s = source_->size(), t = target_->size();
    // By default the whole source is stretched over the whole target.
    setSourceRect(MVRotatedRect::rect(pf::Rect::make(0, 0, s.width, s.height)));
    setTargetRect(MVRotatedRect::rect(pf::Rect::make(0, 0, t.width, t.height)));
    setSourceOpacity(defaultSourceOpacity());
}

void MVPatchCompositorProcessor::setSourceRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    // No uniform depends on this rectangle; it is handed to the drawer with each draw.
    sourceRect_ = std::move(rect);
}

void MVPatchCompositorProcessor::setTargetRect(std::shared_ptr<MVRotatedRect> rect) {
    MVParameterAssert(rect);
    targetRect_ = std::move(rect);
    setObjectForKeyedSubscript(valueWithGLKMatrix3(unitSquareToNormalisedRect(*targetRect_, target_->size())),
                               MVPatchCompositorVsh::targetTextureMat());
}

void MVPatchCompositorProcessor::writeSourceOpacity() {
    setObjectForKeyedSubscript(pf::Value(sourceOpacity()), MVPatchCompositorFsh::sourceOpacity());
}

void MVPatchCompositorProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    // The cast is unchecked and relies on the base having made a rect drawer.
    std::static_pointer_cast<MVRectDrawer>(drawer())->drawRotatedRect(targetRect_, placement->targetFbo(), sourceRect_);
}

void MVPatchCompositorProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    if (draw.fbo) {
        MVOneShotImageProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    // The whole output lands on draw.targetRect of the framebuffer, scaled by (sx, sy) from
    // output pixels; the two scales may differ, which a rotated rect cannot follow. The drawing
    // frame is therefore set up in output pixels instead (a framebuffer of the size the screen
    // has in output pixels, the viewport unchanged), with the target rect moved by the offset.
    const cv::Size2d output = outputSize();
    // Written as a negated test so that NaN sizes return here as well as zero ones, before
    // anything is divided by them.
    if (!(output.width > 0 && output.height > 0 && draw.targetRect.width > 0 && draw.targetRect.height > 0)) return;
    // For a 100 x 200 output shown on a 50 x 50 rectangle at (10, 20) of a 100 x 100 framebuffer,
    // the scales are 0.5 and 0.25 and the frame is 200 x 400. A patch centred at (50, 100) moves
    // to (70, 180), which the viewport shows at (35, 45).
    const double sx = draw.targetRect.width / output.width, sy = draw.targetRect.height / output.height;
    const cv::Size2d frame(draw.framebufferSize.width / sx, draw.framebufferSize.height / sy);
    const pf::Rect& r = targetRect_->rect();
    // The shifted rectangle is used for this draw only and not stored: the matrix uniform must
    // keep pointing at the unshifted place in the target.
    const auto placed = MVRotatedRect::rectWithCenter(
        pf::Point{r.origin.x + r.size.width / 2 + draw.targetRect.x / sx,
                  r.origin.y + r.size.height / 2 + draw.targetRect.y / sy},
        r.size, targetRect_->angle());
    std::static_pointer_cast<MVRectDrawer>(drawer())->drawRotatedRectInFramebufferWithSize(placed, frame, sourceRect_);
}
