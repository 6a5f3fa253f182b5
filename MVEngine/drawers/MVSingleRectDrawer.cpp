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
#include "MVKit/MVRotatedRect.h"

MV_REGISTER_GPU_STRUCT(MVSingleRectDrawerVertex, MV_GPU_STRUCT_FIELD(MVSingleRectDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVSingleRectDrawerVertex, texcoord, "MVVector2"));

std::shared_ptr<MVSingleRectDrawer> MVSingleRectDrawer::drawerWithProgram(
    std::shared_ptr<MVProgram> program, const std::shared_ptr<MVTexture>& sourceTexture,
    const UniformToTexture& auxiliaryTextures) {
    std::shared_ptr<MVSingleRectDrawer> drawer(
        new MVSingleRectDrawer(std::move(program), sourceTexture, auxiliaryTextures));
    drawer->initializeDrawingContext();
    return drawer;
}

std::shared_ptr<MVDrawingContext> MVSingleRectDrawer::createDrawingContext() {
    // The unit square in triangle-strip order, position equal to texcoord.
    const std::vector<MVSingleRectDrawerVertex> vertices = {
        {{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}};
    auto arrayBuffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    arrayBuffer->setData(vertices);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVSingleRectDrawerVertex", arrayBuffer,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    return std::make_shared<MVDrawingContext>(program(), vertexArray, uniformToTexture());
}

void MVSingleRectDrawer::framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
    MVParameterAssert(drawBlock);
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    bool renderingToScreen = context->renderingToScreen();
    setUniform("projection", projectionForSize(size, renderingToScreen));
    context->executeAndPreserveState([&](MVGLContext& current) {
        current.setClockwiseFrontFacingPolygons(renderingToScreen);
        drawBlock();
    });
}

void MVSingleRectDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                       const cv::Rect2d& sourceRect) {
    framebufferWithSize(framebufferSize, [&] {
        glm::mat4 modelview =
            glm::scale(glm::translate(glm::mat4(1.0f),
                                      glm::vec3(static_cast<float>(targetRect.x), static_cast<float>(targetRect.y), 0)),
                       glm::vec3(static_cast<float>(targetRect.width), static_cast<float>(targetRect.height), 1));
        setUniform("modelview", valueWithGLKMatrix4(modelview));

        cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        auto w = static_cast<float>(sourceSize.width);
        auto h = static_cast<float>(sourceSize.height);
        glm::mat3 texture(1.0f);
        texture[0][0] = static_cast<float>(sourceRect.width) / w;
        texture[1][1] = static_cast<float>(sourceRect.height) / h;
        texture[2][0] = static_cast<float>(sourceRect.x) / w;
        texture[2][1] = static_cast<float>(sourceRect.y) / h;
        setUniform("texture", valueWithGLKMatrix3(texture));

        context()->drawWithMode(GL_TRIANGLE_STRIP);
    });
}

namespace {

// The unit square onto the rectangle turned about its centre: (0, 0) on v0, (1, 0) on v1, (1, 1)
// on v2, (0, 1) on v3.
glm::mat4 unitSquareOntoRotatedRect(const MVRotatedRect& rect) {
    const pf::Rect& r = rect.rect();
    const auto w = static_cast<float>(r.size.width), h = static_cast<float>(r.size.height);
    const glm::vec3 center(static_cast<float>(r.origin.x + r.size.width * 0.5),
                           static_cast<float>(r.origin.y + r.size.height * 0.5), 0);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), center);
    m = glm::rotate(m, static_cast<float>(rect.angle()), glm::vec3(0, 0, 1));
    m = glm::translate(m, glm::vec3(-w / 2, -h / 2, 0));
    return glm::scale(m, glm::vec3(w, h, 1));
}

// The same in the plane, as a 3 × 3 matrix on (x, y, 1).
glm::mat3 planarOf(const glm::mat4& m) {
    glm::mat3 p(1.0f);
    p[0] = glm::vec3(m[0].x, m[0].y, 0);
    p[1] = glm::vec3(m[1].x, m[1].y, 0);
    p[2] = glm::vec3(m[3].x, m[3].y, 1);
    return p;
}

}  // namespace

void MVSingleRectDrawer::drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                         const std::shared_ptr<MVFbo>& fbo,
                                         const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawRotatedRectInFramebufferWithSize(targetRect, fbo->size(), sourceRect); });
}

void MVSingleRectDrawer::drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                                              cv::Size2d framebufferSize,
                                                              const std::shared_ptr<const MVRotatedRect>& sourceRect) {
    MVParameterAssert(targetRect && sourceRect);
    framebufferWithSize(framebufferSize, [&] {
        setUniform("modelview", valueWithGLKMatrix4(unitSquareOntoRotatedRect(*targetRect)));
        const cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        glm::mat3 normalization(1.0f);
        normalization[0][0] = 1.0f / static_cast<float>(sourceSize.width);
        normalization[1][1] = 1.0f / static_cast<float>(sourceSize.height);
        setUniform("texture", valueWithGLKMatrix3(normalization * planarOf(unitSquareOntoRotatedRect(*sourceRect))));
        context()->drawWithMode(GL_TRIANGLE_STRIP);
    });
}
