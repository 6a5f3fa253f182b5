/*
 * Copies a four-cornered region of a texture into a framebuffer through a passthrough program. The
 * constructor builds the program first and the drawing context second, because the context takes
 * the program, the vertex array and the texture together. A draw then rewrites the shared vertex
 * buffer, sets the projection for the current target and issues one triangle call. The target
 * corners stay in pixels up to the projection, while the source corners are normalised on the CPU.
 */
#include "MVEngine/drawers/MVCropDrawer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "MVEngine/drawers/MVDrawingFrame.h"
#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

// The struct and field names are repeated as strings in createVertexArray, so the two places must
// change together.
MV_REGISTER_GPU_STRUCT(MVCropDrawerVertex, MV_GPU_STRUCT_FIELD(MVCropDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVCropDrawerVertex, texcoord, "MVVector2"));

std::shared_ptr<MVCropDrawer> MVCropDrawer::drawerWithTexture(const std::shared_ptr<MVTexture>& texture) {
    return std::make_shared<MVCropDrawer>(texture);
}

MVCropDrawer::MVCropDrawer(std::shared_ptr<MVTexture> texture) {
    // The check comes before the move, which leaves the parameter null.
    MVParameterAssert(texture);
    texture_ = std::move(texture);
    createProgram();
    createDrawingContext();
}

void MVCropDrawer::createProgram() {
    program_ = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source());
    // Identity, because the target corners are already framebuffer pixels. The projection is left
    // to each draw, since it depends on the target's size.
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(glm::mat4(1.0f)), MVPassthroughShaderVsh::modelview());
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix3(glm::mat3(1.0f)), MVPassthroughShaderVsh::texture());
}

void MVCropDrawer::createDrawingContext() {
    auto vertexArray = createVertexArray();
    context_ = std::make_shared<MVDrawingContext>(
        program_, vertexArray, MVDrawingContext::UniformToTexture{{MVPassthroughShaderFsh::sourceTexture(), texture_}});
}

std::shared_ptr<MVVertexArray> MVCropDrawer::createVertexArray() {
    // Kept as a member and marked for streaming because updateArrayBufferWithTargetRect refills it
    // for every draw.
    arrayBuffer_ = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STREAM_DRAW);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes(
        {MVPassthroughShaderVsh::position(), MVPassthroughShaderVsh::texcoord()});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVCropDrawerVertex", arrayBuffer_,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    return vertexArray;
}

void MVCropDrawer::drawRect(const MVCropDrawerRect& targetRect, const std::shared_ptr<MVFbo>& fbo,
                            const MVCropDrawerRect& sourceRect) {
    // A null framebuffer means nothing is drawn; no error is raised.
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawRectInFramebufferWithSize(targetRect, fbo->size(), sourceRect); });
}

void MVCropDrawer::updateArrayBufferWithTargetRect(const MVCropDrawerRect& targetRect,
                                                   const MVCropDrawerRect& sourceRect) {
    // Source pixels become texture coordinates by division: in a texture 200 wide and 100 high,
    // the corner (50, 25) becomes (0.25, 0.25).
    const auto w = static_cast<float>(texture_->size().width), h = static_cast<float>(texture_->size().height);
    auto vertex = [&](int corner) {
        const MVVector2& s = sourceRect.corners[static_cast<std::size_t>(corner)];
        return MVCropDrawerVertex{targetRect.corners[static_cast<std::size_t>(corner)], {s.x / w, s.y / h}};
    };
    // These values index the corner arrays, so their order must match that of MVCropDrawerRect.
    enum { topLeft, topRight, bottomLeft, bottomRight };
    const std::vector<MVCropDrawerVertex> vertices = {vertex(topLeft),     vertex(topRight),   vertex(bottomRight),
                                                      vertex(bottomRight), vertex(bottomLeft), vertex(topLeft)};
    arrayBuffer_->setData(vertices);
}

void MVCropDrawer::drawRectInFramebufferWithSize(const MVCropDrawerRect& targetRect, cv::Size2d framebufferSize,
                                                 const MVCropDrawerRect& sourceRect) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    // Read once, so that the projection's vertical flip and the front-face winding agree.
    const bool renderingToScreen = context->renderingToScreen();
    updateArrayBufferWithTargetRect(targetRect, sourceRect);
    program_->setObjectForKeyedSubscript(
        valueWithGLKMatrix4(MVDrawingFrameProjection(framebufferSize, renderingToScreen)),
        MVPassthroughShaderVsh::projection());
    // A copy: blending off whatever the context held, face culling off with it.
    MVRenderState::replace().executeInScope(*context, [&] {
        context->setClockwiseFrontFacingPolygons(renderingToScreen);
        context_->drawWithMode(GL_TRIANGLES);
    });
}
