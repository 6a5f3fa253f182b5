/*
 * Draws axis-aligned or rotated rectangles by placing one fixed unit square with two matrices:
 * "modelview" maps it to framebuffer pixels, and "texture" maps it to normalized source
 * coordinates. The factory constructs the drawer and then builds its drawing context, which must
 * exist before the first draw. Each draw enters the base class's drawing frame, sets both matrices
 * on the program and issues a four-vertex strip. The calls that take a framebuffer object bind it
 * first and then go through the variants that take only a size.
 */
#include "MVEngine/drawers/MVSingleRectDrawer.h"

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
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

MV_REGISTER_GPU_STRUCT(MVSingleRectDrawerVertex, MV_GPU_STRUCT_FIELD(MVSingleRectDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVSingleRectDrawerVertex, texcoord, "MVVector2"));

std::shared_ptr<MVSingleRectDrawer> MVSingleRectDrawer::drawerWithProgram(
    std::shared_ptr<MVProgram> program, const std::shared_ptr<MVTexture>& sourceTexture,
    const UniformToTexture& auxiliaryTextures) {
    // The constructor is inherited as protected, so std::make_shared cannot reach it and the
    // object is made with new.
    std::shared_ptr<MVSingleRectDrawer> drawer(
        new MVSingleRectDrawer(std::move(program), sourceTexture, auxiliaryTextures));
    // This has to wait until construction is over: createDrawingContext() is virtual and pure in
    // the base, so the base constructor could not dispatch to the version here.
    drawer->initializeDrawingContext();
    return drawer;
}

std::shared_ptr<MVDrawingContext> MVSingleRectDrawer::createDrawingContext() {
    // The unit square in triangle-strip order, position equal to texcoord.
    const std::vector<MVSingleRectDrawerVertex> vertices = {
        {{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}};
    // The square is uploaded once and never changes, which suits a static buffer; moving a
    // rectangle only changes uniforms.
    auto arrayBuffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    arrayBuffer->setData(vertices);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVSingleRectDrawerVertex", arrayBuffer,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    // The context starts with the textures stored so far. Later replacements reach it through
    // setTextureWithName().
    return std::make_shared<MVDrawingContext>(program(), vertexArray, uniformToTexture());
}

// The block can run several times for one call, once per strip when the frame is drawn in bands,
// so it must issue the same draw each time.
void MVSingleRectDrawer::framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
    drawInFrameOfFramebufferWithSize(size, drawBlock);
}

void MVSingleRectDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                       const cv::Rect2d& sourceRect) {
    framebufferWithSize(framebufferSize, [&] {
        setUniform("modelview", modelviewForRect(targetRect));

        // The size is looked up at each draw, so a source replaced by setSourceTexture() is
        // measured by its own dimensions. The constructor has already stored an entry under this
        // name, which at() relies on.
        cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        auto w = static_cast<float>(sourceSize.width);
        auto h = static_cast<float>(sourceSize.height);
        glm::mat3 texture(1.0f);
        // Matrices are indexed by column, so texture[2] holds the offset. For a 200 x 100 source
        // and the source rect x 50, y 20, 100 wide and 50 high, the scales are 0.5 and 0.5 and the
        // offsets 0.25 and 0.2; corner (1, 1) samples (0.75, 0.7), which is pixel (150, 70).
        texture[0][0] = static_cast<float>(sourceRect.width) / w;
        texture[1][1] = static_cast<float>(sourceRect.height) / h;
        texture[2][0] = static_cast<float>(sourceRect.x) / w;
        texture[2][1] = static_cast<float>(sourceRect.y) / h;
        setUniform("texture", valueWithGLKMatrix3(texture));

        context()->drawWithMode(GL_TRIANGLE_STRIP);
    });
}

namespace {

// The unit square onto the rotated rectangle: scaled to its size, centred on the origin, turned by
// its angle and moved to its centre. Unit corner (0, 0) lands on v0, (1, 0) on v1, (1, 1) on v2.
glm::mat4 unitSquareToRotatedRect(const MVRotatedRect& rect) {
    const pf::Rect& r = rect.rect();
    auto w = static_cast<float>(r.size.width);
    auto h = static_cast<float>(r.size.height);
    glm::vec3 center(static_cast<float>(r.origin.x + r.size.width / 2),
                     static_cast<float>(r.origin.y + r.size.height / 2), 0);
    // Each glm call multiplies on the right, so the steps apply to a vertex in reverse order of
    // writing: scale, centre, rotate, move. With origin (10, 20), size 4 x 2 and a quarter turn,
    // corner (0, 0) goes to (-2, -1), then (1, -2), and ends at (13, 19).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
    m = glm::rotate(m, static_cast<float>(rect.angle()), glm::vec3(0, 0, 1));
    m = glm::translate(m, glm::vec3(-w / 2, -h / 2, 0));
    return glm::scale(m, glm::vec3(w, h, 1));
}

// The same in the plane, as a 3x3 matrix of homogeneous 2D coordinates.
glm::mat3 planeMatrix(const glm::mat4& m) {
    glm::mat3 plane(1.0f);
    // Dropping the z row and column loses nothing, because the square lies at z = 0 and the
    // rotation is about the z axis. The translation moves from the fourth column to the third.
    for (int column : {0, 1}) plane[column] = glm::vec3(m[column][0], m[column][1], 0);
    plane[2] = glm::vec3(m[3][0], m[3][1], 1);
    return plane;
}

}  // namespace

void MVSingleRectDrawer::drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                                              cv::Size2d framebufferSize,
                                                              const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    MVParameterAssert(targetRect && sourceRect);
    framebufferWithSize(framebufferSize, [&] {
        setUniform("modelview", valueWithGLKMatrix4(unitSquareToRotatedRect(*targetRect)));

        cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        glm::mat3 normalize(1.0f);
        normalize[0][0] = 1.0f / static_cast<float>(sourceSize.width);
        normalize[1][1] = 1.0f / static_cast<float>(sourceSize.height);
        // The rotation happens in source pixels and the division by the texture size comes last.
        // In the other order, a turned rectangle on a non-square texture would be skewed.
        setUniform("texture", valueWithGLKMatrix3(normalize * planeMatrix(unitSquareToRotatedRect(*sourceRect))));

        context()->drawWithMode(GL_TRIANGLE_STRIP);
    });
}

void MVSingleRectDrawer::drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                         const std::shared_ptr<MVFbo>& fbo,
                                         const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    // Unlike the plain rectangle call, the rotated calls draw nothing without a framebuffer.
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawRotatedRectInFramebufferWithSize(targetRect, fbo->size(), sourceRect); });
}

void MVSingleRectDrawer::drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                          const RotatedRects& sourceRects) {
    // Rectangles are paired by index. The count is checked before the framebuffer, so a mismatch
    // is reported even when nothing would be drawn.
    MVParameterAssert(targetRects.size() == sourceRects.size());
    if (!fbo) return;
    // One binding serves the whole batch, while each pair still gets its own frame and draw call.
    // Pairs are drawn in index order, so later ones land over earlier ones where they overlap.
    fbo->bindAndDraw([&] {
        for (std::size_t i = 0; i < targetRects.size(); ++i) {
            drawRotatedRectInFramebufferWithSize(targetRects[i], fbo->size(), sourceRects[i]);
        }
    });
}
