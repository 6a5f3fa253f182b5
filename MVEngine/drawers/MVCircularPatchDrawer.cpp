/*
 * Draws a textured disc through a fixed mesh, with one replaceable colour per mesh vertex.
 * Creation builds the vertex array from two buffers, static geometry and dynamic colours, then the
 * index array, then writes the starting uniforms. Setters push their values to the program at
 * once, while a draw computes the matrices that depend on the rectangles and the rotation. One
 * mesh model supplies the positions, the colour count and the indices, which is what keeps the
 * three in step.
 */
#include "MVEngine/drawers/MVCircularPatchDrawer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "MVEngine/drawers/MVCircularMeshModel.h"
#include "MVEngine/drawers/MVCircularPatchFsh.h"
#include "MVEngine/drawers/MVCircularPatchVsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

MV_REGISTER_GPU_STRUCT(MVCircularPatchDrawerVertex,
                       MV_GPU_STRUCT_FIELD(MVCircularPatchDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVCircularPatchDrawerVertex, texcoord, "MVVector2"));
MV_REGISTER_GPU_STRUCT(MVCircularPatchDrawerColor, MV_GPU_STRUCT_FIELD(MVCircularPatchDrawerColor, color, "MVVector4"));

static_assert(sizeof(MVCircularPatchDrawerColor) == sizeof(MVVector4),
              "membrane colours are uploaded straight from a list of vectors");

namespace {

// The unit square onto the rectangle in normalised coordinates of a texture of the given size:
// unit corners (0, 0), (1, 0) and (0, 1) land on the rectangle's v0, v1 and v3.
glm::mat3 unitSquareToNormalizedRect(const MVRotatedRect& rect, cv::Size2d textureSize) {
    // The columns are the edge v0 to v1, the edge v0 to v3 and the origin v0, each divided by the
    // texture size. With v0 (50, 20), v1 (150, 20), v3 (50, 60) and a 200 by 200 texture they are
    // (0.5, 0, 0), (0, 0.2, 0) and (0.25, 0.1, 1), so the unit centre (0.5, 0.5) lands on (0.5,
    // 0.2).
    const double w = textureSize.width, h = textureSize.height;
    const pf::Point v0 = rect.v0(), v1 = rect.v1(), v3 = rect.v3();
    return glm::mat3(glm::vec3(static_cast<float>((v1.x - v0.x) / w), static_cast<float>((v1.y - v0.y) / h), 0),
                     glm::vec3(static_cast<float>((v3.x - v0.x) / w), static_cast<float>((v3.y - v0.y) / h), 0),
                     glm::vec3(static_cast<float>(v0.x / w), static_cast<float>(v0.y / h), 1));
}

pf::Rect platformRect(const cv::Rect2d& rect) {
    return pf::Rect::make(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

std::shared_ptr<MVCircularPatchDrawer> MVCircularPatchDrawer::drawerWithProgramFactory(
    const std::shared_ptr<MVProgramFactory>& programFactory, const std::shared_ptr<MVTexture>& sourceTexture) {
    MVParameterAssert(programFactory);
    auto program = programFactory->programWithSources(MVCircularPatchVsh::source(), MVCircularPatchFsh::source());
    std::shared_ptr<MVCircularPatchDrawer> drawer(new MVCircularPatchDrawer(std::move(program), sourceTexture, {}));
    // These steps follow construction because a virtual call made inside a base constructor would
    // not reach this class's createDrawingContext.
    drawer->initializeDrawingContext();
    drawer->indicesArray_ = drawer->createIndicesArray();
    drawer->setDefaultUniforms();
    return drawer;
}

void MVCircularPatchDrawer::setDefaultUniforms() {
    setUniform(MVCircularPatchFsh::alpha(), pf::Value(defaultAlpha()));
    setUniform(MVCircularPatchFsh::smoothingAlpha(), pf::Value(defaultSmoothingAlpha()));
    setUniform(MVCircularPatchFsh::isCircularPatchModeHeal(), pf::Value(false));
}

// Named in the declaration of the alpha property, so that a change of the value also reaches the
// uniform; rotation has no such hook because each draw reads it afresh.
void MVCircularPatchDrawer::writeAlpha() {
    setUniform(MVCircularPatchFsh::alpha(), pf::Value(alpha()));
}

void MVCircularPatchDrawer::writeSmoothingAlpha() {
    setUniform(MVCircularPatchFsh::smoothingAlpha(), pf::Value(smoothingAlpha()));
}

void MVCircularPatchDrawer::setFlip(bool flip) {
    // Field and uniform change in the same block, so the getter and the shader keep the same
    // value.
    changeValue("flip", [&] {
        flip_ = flip;
        setUniform(MVCircularPatchVsh::flip(), pf::Value(flip));
    });
}

void MVCircularPatchDrawer::setCircularPatchMode(std::uint64_t circularPatchMode) {
    changeValue("circularPatchMode", [&] {
        circularPatchMode_ = circularPatchMode;
        // Patch (0) and clone (2) both give false and are blended alike; what tells them apart has
        // to come from the membrane colours or the smoothing alpha.
        setUniform(MVCircularPatchFsh::isCircularPatchModeHeal(),
                   pf::Value(circularPatchMode == MVCircularPatchModeHeal));
    });
}

const std::shared_ptr<MVCircularMeshModel>& MVCircularPatchDrawer::circularMeshModel() {
    // Made lazily because building the vertex array during creation already needs the mesh, before
    // the index array is made.
    if (!circularMeshModel_) circularMeshModel_ = std::make_shared<MVCircularMeshModel>();
    return circularMeshModel_;
}

const std::shared_ptr<MVArrayBuffer>& MVCircularPatchDrawer::membraneColorArrayBuffer() {
    if (!membraneColorArrayBuffer_)
        membraneColorArrayBuffer_ = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_DYNAMIC_DRAW);
    return membraneColorArrayBuffer_;
}

std::vector<MVVector4> MVCircularPatchDrawer::defaultMembraneColors() {
    // The mesh has 1 + 8 * 255 = 2041 vertices, so this list has 2041 entries.
    return std::vector<MVVector4>(circularMeshModel()->numberOfVertices(), MVVector4{0, 0, 0, 1});
}

void MVCircularPatchDrawer::setMembraneColors(const std::vector<MVVector4>& membraneColors) {
    // The indices run up to 2040 whatever is uploaded here, so a shorter list would leave the draw
    // fetching colours beyond the end of the buffer.
    MVParameterAssert(membraneColors.size() == circularMeshModel()->numberOfVertices());
    updateMembraneColorArrayBufferWithColors(membraneColors);
}

void MVCircularPatchDrawer::updateMembraneColorArrayBufferWithColors(const std::vector<MVVector4>& colors) {
    // The vectors go up as they are, with no conversion to the registered colour struct; the size
    // assertion at the top guards this.
    membraneColorArrayBuffer()->setData(colors);
}

std::shared_ptr<MVDrawingContext> MVCircularPatchDrawer::createDrawingContext() {
    return std::make_shared<MVDrawingContext>(program(), createVertexArray(), uniformToTexture());
}

std::shared_ptr<MVVertexArray> MVCircularPatchDrawer::createVertexArray() {
    // Geometry and colours are separate elements, so new colours replace one buffer without
    // touching positions or the attribute layout.
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes(
        {MVCircularPatchVsh::position(), MVCircularPatchVsh::texcoord(), MVCircularPatchVsh::color()});
    vertexArray->addElement(createVertexArrayElement());
    vertexArray->addElement(createMembraneColorArrayElement());
    return vertexArray;
}

std::shared_ptr<MVVertexArrayElement> MVCircularPatchDrawer::createVertexArrayElement() {
    return std::make_shared<MVVertexArrayElement>(
        "MVCircularPatchDrawerVertex", createVertexArrayBuffer(),
        std::map<std::string, std::string>{{MVCircularPatchVsh::position(), "position"},
                                           {MVCircularPatchVsh::texcoord(), "texcoord"}});
}

std::shared_ptr<MVVertexArrayElement> MVCircularPatchDrawer::createMembraneColorArrayElement() {
    // Filled before the element is made, so a drawer whose colours were never set still has one
    // for each vertex and draws a plain copy of the source disc.
    updateMembraneColorArrayBufferWithColors(defaultMembraneColors());
    return std::make_shared<MVVertexArrayElement>(
        "MVCircularPatchDrawerColor", membraneColorArrayBuffer(),
        std::map<std::string, std::string>{{MVCircularPatchVsh::color(), "color"}});
}

std::shared_ptr<MVArrayBuffer> MVCircularPatchDrawer::createVertexArrayBuffer() {
    std::vector<MVCircularPatchDrawerVertex> vertices;
    // Keeps the mesh order, on which both the indices and the colour list rely. The rim vertex (1,
    // 0) becomes (1, 0.5), (-1, 0) becomes (0, 0.5) and the centre (0.5, 0.5).
    for (const MVVector2& v : circularMeshModel()->vertices()) {
        // The unit disc becomes the disc inscribed in the unit square.
        const MVVector2 point{(v.x + 1) * 0.5f, (v.y + 1) * 0.5f};
        vertices.push_back({point, point});
    }
    auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    buffer->setData(vertices);
    return buffer;
}

std::shared_ptr<MVIndicesArray> MVCircularPatchDrawer::createIndicesArray() {
    return MVIndicesArray::withIndices(circularMeshModel()->indices());
}

void MVCircularPatchDrawer::framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
    drawInFrameOfFramebufferWithSize(size, drawBlock);
}

void MVCircularPatchDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                          const cv::Rect2d& sourceRect) {
    // Reading the target's own colours at targetRect is right only when framebuffer and source
    // texture share one pixel grid; otherwise the caller must pass a separate targetSourceRect.
    drawRectInFramebufferWithSize(targetRect, framebufferSize, sourceRect, targetRect);
}

void MVCircularPatchDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                          const cv::Rect2d& sourceRect,
                                                          const cv::Rect2d& targetSourceRect) {
    // The block captures the arguments by reference, so it must run before this call returns.
    framebufferWithSize(framebufferSize, [&] {
        setUniform(MVCircularPatchVsh::modelview(), modelviewForRect(targetRect));
        // Stays the identity because the source and target matrices below already carry the whole
        // mapping into texture coordinates.
        setUniform(MVCircularPatchVsh::texture(), valueWithGLKMatrix3(glm::mat3(1.0f)));

        const cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        // The minus sign turns the sampled source area, not the drawn disc, whose place is fixed
        // by modelview alone.
        const MVRotatedRect source(platformRect(sourceRect), -rotation());
        setUniform(MVCircularPatchVsh::sourceModelview(),
                   valueWithGLKMatrix3(unitSquareToNormalizedRect(source, sourceSize)));
        // Also normalised by the source texture's size, since the target's colours are sampled
        // from that texture: 100 pixels of a 400 pixel wide texture span 0.25, whatever the
        // framebuffer measures.
        const MVRotatedRect target(platformRect(targetSourceRect), 0);
        setUniform(MVCircularPatchVsh::targetModelview(),
                   valueWithGLKMatrix3(unitSquareToNormalizedRect(target, sourceSize)));

        context()->drawElements(*indicesArray_, GL_TRIANGLES);
    });
}
