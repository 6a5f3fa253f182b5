/*
 * Warps an input texture into an output by drawing it through a mesh drawer whose vertices are
 * displaced by a texture. The public constructors funnel into a private one that takes a finished
 * drawer, so the arguments are checked and the mesh texture is made before the base class is set
 * up. The drawer and the processor then share that one mesh texture, which is why clearing it here
 * changes the next draw.
 */
#include "MVEngine/processors/retouch/MVMeshProcessor.h"

#include <cmath>

#include "MVEngine/drawers/MVMeshDrawer.h"
#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVKit/MVAssert.h"

namespace {

// The checks run before anything is made, in the order callers rely on.
std::shared_ptr<MVMeshDrawer> drawerFor(const std::string& fragmentSource, const std::shared_ptr<MVTexture>& input,
                                        cv::Size2d meshSize, const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(!fragmentSource.empty(), "fragmentSource");
    MVParameterAssert(input);
    MVParameterAssert(output);
    MVParameterAssert(meshSize.width >= 2 && meshSize.height >= 2, "The mesh needs 2 x 2 vertices, got %g x %g",
                      meshSize.width, meshSize.height);
    return MVMeshDrawer::drawerWithSourceTexture(input, MVMeshProcessor::meshTextureWithSize(meshSize), fragmentSource);
}

}  // namespace

MVMeshProcessor::MVMeshProcessor(std::shared_ptr<MVTexture> input, cv::Size2d meshSize,
                                 std::shared_ptr<MVTexture> output)
    : MVMeshProcessor(MVPassthroughShaderFsh::source(), std::move(input), meshSize, std::move(output)) {}

// Input and output are copied, not moved: the order in which arguments are evaluated is
// unspecified, and a move could empty them before drawerFor reads them.
MVMeshProcessor::MVMeshProcessor(const std::string& fragmentSource, std::shared_ptr<MVTexture> input,
                                 cv::Size2d meshSize, std::shared_ptr<MVTexture> output)
    : MVMeshProcessor(drawerFor(fragmentSource, input, meshSize, output), input, output) {}

// The base takes a copy of the drawer, so the parameter is still set when the member takes it
// over. meshDrawer_ must stay declared before meshTexture_, whose initialiser reads it.
MVMeshProcessor::MVMeshProcessor(std::shared_ptr<MVMeshDrawer> drawer, std::shared_ptr<MVTexture> input,
                                 std::shared_ptr<MVTexture> output)
    : MVOneShotBaseImageProcessor(drawer, std::move(input), {}, std::move(output)),
      meshDrawer_(std::move(drawer)),
      meshTexture_(meshDrawer_->meshTexture()) {}

std::shared_ptr<MVTexture> MVMeshProcessor::meshTextureWithSize(cv::Size2d meshSize) {
    auto texture = MVTexture::textureWithSize(meshSize, MVGLPixelFormat(MVGLPixelFormatRGBA16Float), true);
    // New texture storage has no defined contents in GL, so without this clear the vertices could
    // start out displaced.
    texture->clearWithColor({0, 0, 0, 0});
    return texture;
}

void MVMeshProcessor::processInRect(const cv::Rect2d& rect) {
    preprocess();
    processWithPlacement([&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        drawer()->setSourceTexture(placement->sourceTexture());
        const MVRenderState previous = meshDrawer_->renderState();
        // The draw below still maps the whole source onto the whole target; the scissor box alone
        // limits which pixels change.
        meshDrawer_->setRenderState(MVRenderState::replace().withScissorBox(rect));
        drawer()->drawRect({cv::Point2d(), placement->targetFbo()->size()}, placement->targetFbo(),
                           {cv::Point2d(), placement->sourceTexture()->size()});
        // The drawer outlives this call, and a scissor box left in its state would clip later
        // draws too.
        meshDrawer_->setRenderState(previous);
    });
}

void MVMeshProcessor::resetMesh() {
    meshTexture_->clearWithColor({0, 0, 0, 0});
}
