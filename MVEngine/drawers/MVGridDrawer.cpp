/*
 * Draws a zoomable lattice of lines from geometry built once at creation. Vertical and horizontal
 * bands go into a single static buffer. A draw sets the region transform and colour, then picks
 * the projection and pixel size for a screen or off-screen target, and finally draws with the
 * matching winding. Both draw overloads end in the one that takes a size, which needs a current
 * context with the target already bound. The uniforms live in the drawer's one program, so each
 * draw overwrites those of the draw before.
 */
#include "MVEngine/drawers/MVGridDrawer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "MVEngine/drawers/MVDrawingFrame.h"
#include "MVEngine/drawers/MVGridDrawerFsh.h"
#include "MVEngine/drawers/MVGridDrawerVsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

// The drawing context refers to this struct and its fields by these names as strings, so a renamed
// field has to be changed there as well.
MV_REGISTER_GPU_STRUCT(MVGridDrawerVertex, MV_GPU_STRUCT_FIELD(MVGridDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVGridDrawerVertex, offset, "MVVector2"));

std::shared_ptr<MVGridDrawer> MVGridDrawer::drawerWithSize(cv::Size2d size) {
    return std::make_shared<MVGridDrawer>(size);
}

// The order matters: the line vertices are computed from size_, and the drawing context needs
// program_, so both are set before createDrawingContext runs.
MVGridDrawer::MVGridDrawer(cv::Size2d size) {
    setDefaults();
    size_ = size;
    program_ = createProgram();
    context_ = createDrawingContext();
}

void MVGridDrawer::setDefaults() {
    color_ = {1, 1, 1, 1};
    opacity_ = 1;
    width_ = 1;
}

void MVGridDrawer::setOpacity(double opacity) {
    // NaN is tested first because every comparison with it is false, so it would pass through both
    // std::max and std::min unchanged.
    opacity_ = std::isnan(opacity) ? 1.0 : std::min(std::max(opacity, 0.0), 1.0);
}

std::shared_ptr<MVProgram> MVGridDrawer::createProgram() const {
    return MVProgram::programWithSources(MVGridDrawerVsh::source(), MVGridDrawerFsh::source());
}

std::shared_ptr<MVDrawingContext> MVGridDrawer::createDrawingContext() const {
    MVAssert(program_, "Program must be initialized before creating the drawing context");
    std::vector<MVGridDrawerVertex> vertices = verticesForVerticalGridLines();
    const std::vector<MVGridDrawerVertex> horizontal = verticesForHorizontalGridLines();
    // Both sets of lines share one buffer, so a single draw call covers the whole lattice.
    vertices.insert(vertices.end(), horizontal.begin(), horizontal.end());
    auto arrayBuffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    arrayBuffer->setData(vertices);
    auto vertexArray =
        MVVertexArray::vertexArrayWithAttributes({MVGridDrawerVsh::position(), MVGridDrawerVsh::offset()});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVGridDrawerVertex", arrayBuffer,
        std::map<std::string, std::string>{{"position", "position"}, {"offset", "offset"}}));
    return std::make_shared<MVDrawingContext>(program_, vertexArray);
}

namespace {

// A band's corners A, B, C, D as the triangles (A, B, C) and (B, D, C).
void appendBand(std::vector<MVGridDrawerVertex>& vertices, const MVGridDrawerVertex& a, const MVGridDrawerVertex& b,
                const MVGridDrawerVertex& c, const MVGridDrawerVertex& d) {
    // B and C are shared, so the two triangles meet along that diagonal. Both turn the same way,
    // which keeps a whole band on one side of face culling.
    vertices.insert(vertices.end(), {a, b, c, b, d, c});
}

}  // namespace

std::vector<MVGridDrawerVertex> MVGridDrawer::verticesForVerticalGridLines() const {
    std::vector<MVGridDrawerVertex> vertices;
    const auto w = static_cast<float>(size_.width), h = static_cast<float>(size_.height);
    // The end is included, so a width of 4 gives five lines, at 0 to 4, while a width of 2.5 gives
    // three, at 0, 1 and 2. A width of 0 still gives the line at 0, and a negative one gives none.
    for (float i = 0; i <= w; ++i)
        appendBand(vertices, {{i - 1, 0}, {-1, 0}}, {{i + 1, 0}, {1, 0}}, {{i - 1, h}, {-1, 0}}, {{i + 1, h}, {1, 0}});
    return vertices;
}

std::vector<MVGridDrawerVertex> MVGridDrawer::verticesForHorizontalGridLines() const {
    std::vector<MVGridDrawerVertex> vertices;
    const auto w = static_cast<float>(size_.width), h = static_cast<float>(size_.height);
    // The offsets are vertical here. The corners are listed lower pair first, which gives these
    // bands the same winding as the vertical ones.
    for (float j = 0; j <= h; ++j)
        appendBand(vertices, {{0, j - 1}, {0, -1}}, {{w, j - 1}, {0, -1}}, {{0, j + 1}, {0, 1}}, {{w, j + 1}, {0, 1}});
    return vertices;
}

void MVGridDrawer::drawSubGridInRegion(const cv::Rect2d& region, const std::shared_ptr<MVFbo>& fbo) {
    // A null framebuffer is skipped silently.
    if (!fbo) return;
    fbo->bindAndDraw([&] { drawSubGridInRegion(region, fbo->size()); });
}

void MVGridDrawer::drawSubGridInRegion(const cv::Rect2d& region, cv::Size2d framebufferSize) {
    setUniformsForGridRegion(region, framebufferSize);
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    // One flag picks both the projection and the winding, because flipping y reverses the turn of
    // every triangle.
    const bool renderingToScreen = context->renderingToScreen();
    if (renderingToScreen)
        setProjectionAndPixelSizeForScreenFramebufferWithSize(framebufferSize);
    else
        setProjectionAndPixelSizeForFramebufferWithSize(framebufferSize);
    drawWithClockwiseFrontFacingPolygons(renderingToScreen);
}

glm::mat4 MVGridDrawer::modelviewForGridRegion(const cv::Rect2d& region, cv::Size2d targetSize) {
    // The translation is applied to a point before the scale, although it is written after it. For
    // a region at x = 2 with width 4 on a target 400 wide, the scale is 100 and the line at x = 3
    // lands on (3 - 2) * 100 = 100. The region's width and height are divisors, so they must not
    // be zero.
    glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(static_cast<float>(targetSize.width / region.width),
                                                            static_cast<float>(targetSize.height / region.height), 1));
    return glm::translate(scale, glm::vec3(static_cast<float>(-region.x), static_cast<float>(-region.y), 0));
}

void MVGridDrawer::setUniformsForGridRegion(const cv::Rect2d& region, cv::Size2d framebufferSize) {
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(modelviewForGridRegion(region, framebufferSize)),
                                         MVGridDrawerVsh::modelview());
    program_->setObjectForKeyedSubscript(pf::Value(static_cast<int>(width_)), MVGridDrawerVsh::width());
    const auto o = static_cast<float>(opacity_);
    // Opacity multiplies all four components: (1, 0.5, 0, 1) at 0.5 becomes (0.5, 0.25, 0, 0.5).
    // The colour's own alpha is not multiplied into its red, green and blue, so a translucent
    // colour has to be set already premultiplied.
    program_->setObjectForKeyedSubscript(valueWithMVVector4({color_.x * o, color_.y * o, color_.z * o, color_.w * o}),
                                         MVGridDrawerFsh::color());
}

void MVGridDrawer::setProjectionAndPixelSizeForFramebufferWithSize(cv::Size2d size) {
    const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(MVDrawingFrameProjection(size, false)),
                                         MVGridDrawerVsh::projection());
    // Clip space spans 2 units across the framebuffer, so one pixel in a width of 400 is 2 / 400 =
    // 0.005.
    program_->setObjectForKeyedSubscript(valueWithMVVector2({2 / w, 2 / h}), MVGridDrawerVsh::pixelSize());
}

void MVGridDrawer::setProjectionAndPixelSizeForScreenFramebufferWithSize(cv::Size2d size) {
    const auto w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(MVDrawingFrameProjection(size, true)),
                                         MVGridDrawerVsh::projection());
    // The y step is negative because the screen projection flips y; the vertical offsets must flip
    // with it to keep pointing the same way as in grid space.
    program_->setObjectForKeyedSubscript(valueWithMVVector2({2 / w, -2 / h}), MVGridDrawerVsh::pixelSize());
}

// The flag must match the projection set just before, otherwise the bands count as back faces.
void MVGridDrawer::drawWithClockwiseFrontFacingPolygons(bool clockwise) {
    auto context = MVGLContext::currentContext();
    renderState_.executeInScope(*context, [&] {
        context->setClockwiseFrontFacingPolygons(clockwise);
        context_->drawWithMode(GL_TRIANGLES);
    });
}
