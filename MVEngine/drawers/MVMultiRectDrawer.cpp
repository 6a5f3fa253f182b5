/*
 * Turns two parallel lists of rotated rectangles into one list of triangles and draws it with a
 * single draw call. drawRotatedRects binds a framebuffer and hands over to
 * drawRotatedRectsInFramebufferWithSize, which plain rectangles also reach, as lists of one. That
 * method refills the vertex buffer, sets the matrices and draws inside the base class's frame. The
 * buffer is made in createDrawingContext, so that must have run before the first draw.
 */
#include "MVEngine/drawers/MVMultiRectDrawer.h"

#include <glm/glm.hpp>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVPlatformGeometry.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

// Three floats of position and two of texcoord make 5 × 4 = 20 bytes; padding or a wider component
// type would stop the build here.
static_assert(sizeof(MVMultiRectDrawerVertex) == 20, "vertices are packed 32-bit floats");

// createDrawingContext refers to this struct and its fields by string, so a rename must be made in
// both places; the compiler does not connect them.
MV_REGISTER_GPU_STRUCT(MVMultiRectDrawerVertex, MV_GPU_STRUCT_FIELD(MVMultiRectDrawerVertex, position, "MVVector3"),
                       MV_GPU_STRUCT_FIELD(MVMultiRectDrawerVertex, texcoord, "MVVector2"));

std::shared_ptr<MVMultiRectDrawer> MVMultiRectDrawer::drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                                        const std::shared_ptr<MVTexture>& sourceTexture,
                                                                        const UniformToTexture& auxiliaryTextures) {
    std::shared_ptr<MVMultiRectDrawer> drawer(
        new MVMultiRectDrawer(std::move(program), sourceTexture, auxiliaryTextures));
    // Done on the finished object: while a base constructor runs, a virtual call such as
    // createDrawingContext would not reach this class's override.
    drawer->initializeDrawingContext();
    return drawer;
}

std::shared_ptr<MVDrawingContext> MVMultiRectDrawer::createDrawingContext() {
    // Stream usage tells GL that the contents are replaced about as often as they are drawn. The
    // buffer is kept as a member because each draw refills the one that the vertex array already
    // refers to.
    arrayBuffer_ = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STREAM_DRAW);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVMultiRectDrawerVertex", arrayBuffer_,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    return std::make_shared<MVDrawingContext>(program(), vertexArray, uniformToTexture());
}

void MVMultiRectDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                      const cv::Rect2d& sourceRect) {
    drawRotatedRectsInFramebufferWithSize({MVRotatedRect::rect(MVPlatformRect(targetRect))}, framebufferSize,
                                          {MVRotatedRect::rect(MVPlatformRect(sourceRect))});
}

void MVMultiRectDrawer::drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                         const RotatedRects& sourceRects) {
    // Without a framebuffer nothing is drawn; the count check belongs to the draw itself.
    if (!fbo) return;
    // Catches lists of unequal length before the framebuffer is bound. With a null framebuffer the
    // method has already returned, so the lists are not compared.
    MVParameterAssert(targetRects.size() == sourceRects.size());
    fbo->bindAndDraw([&] { drawRotatedRectsInFramebufferWithSize(targetRects, fbo->size(), sourceRects); });
}

void MVMultiRectDrawer::drawRotatedRectsInFramebufferWithSize(const RotatedRects& targetRects,
                                                              cv::Size2d framebufferSize,
                                                              const RotatedRects& sourceRects) {
    MVParameterAssert(targetRects.size() == sourceRects.size());
    // Returning ahead of the context assertion lets an empty draw pass without a current context,
    // and leaves the vertices of the previous draw in the buffer.
    if (targetRects.empty()) return;
    MVAssert(MVGLContext::currentContext(), "Drawing needs a current context");

    updateArrayBufferWithTargetRects(targetRects, sourceRects);
    // Positions are already in framebuffer pixels and texcoords normalised.
    setUniform("modelview", valueWithGLKMatrix4(glm::mat4(1.0f)));
    // Both matrices are set on every draw because the program can be shared, as it is in
    // MVRectDrawer, and may still hold another drawer's values.
    setUniform("texture", valueWithGLKMatrix3(glm::mat3(1.0f)));
    drawInFrameOfFramebufferWithSize(framebufferSize, [&] { context()->drawWithMode(GL_TRIANGLES); });
}

void MVMultiRectDrawer::updateArrayBufferWithTargetRects(const RotatedRects& targetRects,
                                                         const RotatedRects& sourceRects) {
    MVParameterAssert(!targetRects.empty());
    // Read anew for each draw, so texcoords stay right after the source texture is replaced by one
    // of another size.
    cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
    std::vector<MVMultiRectDrawerVertex> vertices;
    vertices.reserve(targetRects.size() * 6);
    double z = 0;
    for (std::size_t i = 0; i < targetRects.size(); ++i) {
        MVParameterAssert(targetRects[i] && sourceRects[i]);
        addTrianglesTo(&vertices, z, *targetRects[i], *sourceRects[i], sourceSize);
        // Four rectangles get the depths 0, 0.25, 0.5 and 0.75.
        z += 1.0 / static_cast<double>(targetRects.size());
    }
    arrayBuffer_->setData(vertices);
}

// Appends six vertices, the triangles 0-1-2 and 2-3-0, which share the diagonal from v0 to v2; no
// index buffer is used, so those two corners are written twice. Source corners are divided by the
// texture size: (50, 25) in a 200 × 100 texture becomes (0.25, 0.25).
void MVMultiRectDrawer::addTrianglesTo(std::vector<MVMultiRectDrawerVertex>* vertices, double z,
                                       const MVRotatedRect& targetRect, const MVRotatedRect& sourceRect,
                                       cv::Size2d sourceSize) {
    const pf::Point targets[4] = {targetRect.v0(), targetRect.v1(), targetRect.v2(), targetRect.v3()};
    const pf::Point sources[4] = {sourceRect.v0(), sourceRect.v1(), sourceRect.v2(), sourceRect.v3()};
    for (int corner : {0, 1, 2, 2, 3, 0}) {
        vertices->push_back(
            {{static_cast<float>(targets[corner].x), static_cast<float>(targets[corner].y), static_cast<float>(z)},
             {static_cast<float>(sources[corner].x / sourceSize.width),
              static_cast<float>(sources[corner].y / sourceSize.height)}});
    }
}
