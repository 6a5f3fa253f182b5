#include "MVEngine/drawers/MVSingleRectDrawer.h"

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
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
