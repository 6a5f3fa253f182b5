/*
 * Draws a fixed unit square and lets two matrices place it on the target and pick its part of the
 * source. Rectangles are first turned into quads, and the calls that take a framebuffer object
 * bind it and pass on its size, so every draw ends in drawQuadInFramebufferWithSize(). The vertex
 * data is written once, when the drawing context is created; between draws only uniforms change.
 */
#include "MVEngine/drawers/MVSingleQuadDrawer.h"

#include <vector>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVQuad.h"

MV_REGISTER_GPU_STRUCT(MVSingleQuadDrawerVertex, MV_GPU_STRUCT_FIELD(MVSingleQuadDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVSingleQuadDrawerVertex, texcoord, "MVVector2"));

namespace {

std::shared_ptr<const MVQuad> quadOfRect(const cv::Rect2d& rect) {
    return MVQuad::quadFromRect(pf::Rect::make(rect.x, rect.y, rect.width, rect.height));
}

}  // namespace

std::shared_ptr<MVSingleQuadDrawer> MVSingleQuadDrawer::drawerWithProgram(
    std::shared_ptr<MVProgram> program, const std::shared_ptr<MVTexture>& sourceTexture,
    const UniformToTexture& auxiliaryTextures) {
    std::shared_ptr<MVSingleQuadDrawer> drawer(
        new MVSingleQuadDrawer(std::move(program), sourceTexture, auxiliaryTextures));
    // Runs on the finished object, because a virtual call from a base constructor would not reach
    // this class's createDrawingContext().
    drawer->initializeDrawingContext();
    return drawer;
}

std::shared_ptr<MVDrawingContext> MVSingleQuadDrawer::createDrawingContext() {
    // The unit square in triangle-strip order, position equal to texcoord.
    const std::vector<MVSingleQuadDrawerVertex> vertices = {
        {{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}};
    // The contents stay the same for the drawer's whole life, which is what the static usage hint
    // tells the driver.
    auto arrayBuffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    arrayBuffer->setData(vertices);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVSingleQuadDrawerVertex", arrayBuffer,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    return std::make_shared<MVDrawingContext>(program(), vertexArray, uniformToTexture());
}

void MVSingleQuadDrawer::framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
    drawInFrameOfFramebufferWithSize(size, drawBlock);
}

void MVSingleQuadDrawer::drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                                  const cv::Rect2d& sourceRect) {
    drawQuad(quadOfRect(targetRect), fbo, quadOfRect(sourceRect));
}

void MVSingleQuadDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                       const cv::Rect2d& sourceRect) {
    drawQuadInFramebufferWithSize(quadOfRect(targetRect), framebufferSize, quadOfRect(sourceRect));
}

void MVSingleQuadDrawer::drawQuad(const std::shared_ptr<const MVQuad>& targetQuad, const std::shared_ptr<MVFbo>& fbo,
                                  const std::shared_ptr<const MVQuad>& sourceQuad) {
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawQuadInFramebufferWithSize(targetQuad, fbo->size(), sourceQuad); });
}

void MVSingleQuadDrawer::drawQuads(const std::vector<std::shared_ptr<const MVQuad>>& targetQuads,
                                   const std::shared_ptr<MVFbo>& fbo,
                                   const std::vector<std::shared_ptr<const MVQuad>>& sourceQuads) {
    // Checked before the framebuffer, so lists of different length fail the assertion even when
    // there is nothing to draw into.
    MVParameterAssert(targetQuads.size() == sourceQuads.size());
    if (!fbo) return;
    fbo->bindAndDraw([&] {
        for (std::size_t i = 0; i < targetQuads.size(); ++i)
            drawQuadInFramebufferWithSize(targetQuads[i], fbo->size(), sourceQuads[i]);
    });
}

void MVSingleQuadDrawer::drawQuadInFramebufferWithSize(const std::shared_ptr<const MVQuad>& targetQuad,
                                                       cv::Size2d framebufferSize,
                                                       const std::shared_ptr<const MVQuad>& sourceQuad) {
    framebufferWithSize(framebufferSize, [&] {
        // The vertex (u, v, 0, 1) lands at T (u, v, 1) in x, y and w.
        const glm::mat3 t = MVGLKMatrix3FromQuadTransform(targetQuad.get());
        // glm indexes columns first. The third column of T belongs to the constant 1, which is the
        // vertex's w, so it moves to column 3, and the third row of T goes to the w row instead of
        // z. A target rectangle at (10, 20) of size 30 by 40 has the columns (30, 0, 0), (0, 40,
        // 0) and (10, 20, 1), so vertex (1, 1) lands at (40, 60) with w = 1.
        glm::mat4 modelview(0.0f);
        modelview[0] = glm::vec4(t[0].x, t[0].y, 0, t[0].z);
        modelview[1] = glm::vec4(t[1].x, t[1].y, 0, t[1].z);
        modelview[2] = glm::vec4(0, 0, 1, 0);
        modelview[3] = glm::vec4(t[2].x, t[2].y, 0, t[2].z);
        setUniform("modelview", valueWithGLKMatrix4(modelview));

        // Read at every draw, so the scale follows the texture that is currently set. The lookup
        // throws if there is no source texture entry.
        const cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        glm::mat3 normalization(1.0f);
        // Turns source pixels into texture coordinates from 0 to 1: in a texture of 200 by 100,
        // the pixel position (50, 50) becomes (0.25, 0.5).
        normalization[0][0] = 1.0f / static_cast<float>(sourceSize.width);
        normalization[1][1] = 1.0f / static_cast<float>(sourceSize.height);
        // The product applies from right to left: the quad transform yields source pixels, which
        // are then scaled. The other order would scale the unit square's coordinates instead. The
        // scale leaves the third component alone, so the perspective factor is kept.
        setUniform("texture", valueWithGLKMatrix3(normalization * MVGLKMatrix3FromQuadTransform(sourceQuad.get())));

        // Comes after both matrices are set and inside the frame, so the draw uses this pair's
        // values and the projection for this size.
        context()->drawWithMode(GL_TRIANGLE_STRIP);
    });
}
