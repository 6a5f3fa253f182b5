/*
 * Draws a source texture through a grid of vertices, one per texel of a mesh texture, whose values
 * displace them. The factory checks the mesh texture, builds the program, and then creates the
 * vertex buffer and triangle indices from the mesh texture's size. Vertices are laid out row by
 * row, and both index builders rely on that order. A draw sets the target, source and displacement
 * uniforms, then draws filled triangles or a wireframe. The geometry depends only on the mesh
 * texture's size, so new texel values need no rebuild.
 */
#include "MVEngine/drawers/MVMeshDrawer.h"

#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "MVEngine/drawers/MVMeshDrawerVsh.h"
#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

// createDrawingContext names this struct and its fields as strings, so the names must stay in
// step.
MV_REGISTER_GPU_STRUCT(MVMeshDrawerVertex, MV_GPU_STRUCT_FIELD(MVMeshDrawerVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVMeshDrawerVertex, texcoord, "MVVector2"));

namespace {

// Serves both as the uniform name given to the drawing context and as the key by which
// meshTexture() finds the texture again.
constexpr const char* kMeshTextureUniform = "meshTexture";

// Grid columns and rows: the mesh texture's width and height.
struct GridSize {
    std::uint32_t columns, rows;
};

GridSize gridSizeOf(const MVTexture& meshTexture) {
    return {static_cast<std::uint32_t>(meshTexture.width()), static_cast<std::uint32_t>(meshTexture.height())};
}

// Runs the block for every cell with the indices of its top-left (a) and bottom-left (b) vertex.
template <class Block>
void forEachCell(GridSize grid, Block block) {
    // Written as j + 1 < rows because the counts are unsigned: rows - 1 would wrap to a huge
    // number for an empty grid. A grid of 3 columns and 2 rows yields the pairs (0, 3) and (1, 4),
    // and a single row or column yields none.
    for (std::uint32_t j = 0; j + 1 < grid.rows; ++j)
        for (std::uint32_t i = 0; i + 1 < grid.columns; ++i) block(j * grid.columns + i, (j + 1) * grid.columns + i);
}

}  // namespace

std::shared_ptr<MVMeshDrawer> MVMeshDrawer::drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture,
                                                                    const std::shared_ptr<MVTexture>& meshTexture) {
    return drawerWithSourceTexture(sourceTexture, meshTexture, MVPassthroughShaderFsh::source());
}

std::shared_ptr<MVMeshDrawer> MVMeshDrawer::drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture,
                                                                    const std::shared_ptr<MVTexture>& meshTexture,
                                                                    const std::string& fragmentSource) {
    MVParameterAssert(meshTexture);
    // The accepted formats are half-float with at least two channels, so a texel can hold a
    // signed, fractional x and y.
    MVParameterAssert(meshTexture->pixelFormat().value() == MVGLPixelFormatRG16Float ||
                      meshTexture->pixelFormat().value() == MVGLPixelFormatRGBA16Float);
    std::shared_ptr<MVMeshDrawer> drawer(new MVMeshDrawer(createProgramWithFragmentSource(fragmentSource),
                                                          sourceTexture, {{kMeshTextureUniform, meshTexture}}));
    drawer->initializeDrawingContext();
    // Runs on the constructed drawer because the grid size is read through meshTexture(), which
    // looks in the textures handed to the constructor.
    drawer->indicesArray_ = drawer->createIndicesArray();
    return drawer;
}

std::shared_ptr<MVProgram> MVMeshDrawer::createProgramWithFragmentSource(const std::string& fragmentSource) {
    return MVBasicProgramFactory().programWithSources(MVMeshDrawerVsh::source(), fragmentSource);
}

const std::shared_ptr<MVTexture>& MVMeshDrawer::meshTexture() const {
    // at() throws if the key is absent; the factory stores it for every drawer it makes.
    return uniformToTexture().at(kMeshTextureUniform);
}

cv::Rect2d MVMeshDrawer::meshRect() const {
    // The rectangle is measured in mesh texels, not in source or framebuffer pixels.
    return {cv::Point2d(0, 0), meshTexture()->size()};
}

std::shared_ptr<MVDrawingContext> MVMeshDrawer::createDrawingContext() {
    const GridSize grid = gridSizeOf(*meshTexture());
    std::vector<MVMeshDrawerVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(grid.columns) * grid.rows);
    // A single column or row has no cells, so its division by zero is never drawn.
    const float dx = grid.columns > 1 ? 1.0f / static_cast<float>(grid.columns - 1) : 0.0f;
    // Dividing by the count less one puts the last vertex exactly on the far edge: 5 rows give
    // steps of 0.25, from 0 to 1.
    const float dy = grid.rows > 1 ? 1.0f / static_cast<float>(grid.rows - 1) : 0.0f;
    for (std::uint32_t j = 0; j < grid.rows; ++j)
        for (std::uint32_t i = 0; i < grid.columns; ++i) {
            // The same point in the unit square serves as position and texture coordinate; the
            // uniforms of each draw place it in the target and in the source separately.
            const MVVector2 point{static_cast<float>(i) * dx, static_cast<float>(j) * dy};
            vertices.push_back({point, point});
        }
    auto arrayBuffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    arrayBuffer->setData(vertices);
    auto vertexArray =
        MVVertexArray::vertexArrayWithAttributes({MVMeshDrawerVsh::position(), MVMeshDrawerVsh::texcoord()});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVMeshDrawerVertex", arrayBuffer,
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    return std::make_shared<MVDrawingContext>(program(), vertexArray, uniformToTexture());
}

std::shared_ptr<MVIndicesArray> MVMeshDrawer::createIndicesArray() const {
    std::vector<std::uint32_t> indices;
    forEachCell(gridSizeOf(*meshTexture()), [&](std::uint32_t a, std::uint32_t b) {
        // Two triangles share the diagonal from a to b + 1. In a grid 3 columns wide, the first
        // cell has a = 0 and b = 3 and gives 0, 1, 4 and 4, 3, 0.
        indices.insert(indices.end(), {a, a + 1, b + 1, b + 1, b, a});
    });
    return MVIndicesArray::withIndices(indices);
}

std::shared_ptr<MVIndicesArray> MVMeshDrawer::createWireframeIndicesArray() const {
    std::vector<std::uint32_t> indices;
    forEachCell(gridSizeOf(*meshTexture()), [&](std::uint32_t a, std::uint32_t b) {
        // Pairs of indices for the four sides of the cell, without the diagonal: 0-1, 1-4, 4-3 and
        // 3-0 for the first cell of a grid 3 columns wide. Neighbouring cells both list the side
        // they share, so inner lines are drawn twice.
        indices.insert(indices.end(), {a, a + 1, a + 1, b + 1, b + 1, b, b, a});
    });
    return MVIndicesArray::withIndices(indices);
}

const std::shared_ptr<MVIndicesArray>& MVMeshDrawer::wireframeIndicesArray() {
    // Built on first use and then kept, so drawers that never show the wireframe don't pay for it.
    if (!wireframeIndicesArray_) wireframeIndicesArray_ = createWireframeIndicesArray();
    return wireframeIndicesArray_;
}

void MVMeshDrawer::drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                                 const cv::Rect2d& sourceRect) {
    framebufferWithSize(framebufferSize, [&] {
        setUniform(MVMeshDrawerVsh::modelview(), modelviewForRect(targetRect));

        // The source rectangle is in pixels of this texture, so its size is the divisor for both
        // the texture matrix and the displacement scale.
        const cv::Size2d sourceSize = uniformToTexture().at(kMVSourceTextureUniform)->size();
        const auto w = static_cast<float>(sourceSize.width), h = static_cast<float>(sourceSize.height);
        // Maps the unit square onto the source rectangle. The first index is the column, so
        // texture[2] holds the translation. For x = 25 and width 50 in a texture 100 wide, 0 maps
        // to 0.25 and 1 to 0.75.
        glm::mat3 texture(1.0f);
        texture[0][0] = static_cast<float>(sourceRect.width) / w;
        texture[1][1] = static_cast<float>(sourceRect.height) / h;
        texture[2][0] = static_cast<float>(sourceRect.x) / w;
        texture[2][1] = static_cast<float>(sourceRect.y) / h;
        setUniform(MVMeshDrawerVsh::texture(), valueWithGLKMatrix3(texture));

        // Converts a displacement given as a fraction of the source texture into a fraction of the
        // framebuffer. With a target 200 wide in 800 and a source 50 wide in 100, the scale is
        // 0.25 / 0.5 = 0.5, so a shift of 0.1 of the texture moves a vertex by 0.05 of the
        // framebuffer. A source rectangle of zero width or height would divide by zero.
        MVVector2 scale{
            static_cast<float>((targetRect.width / framebufferSize.width) / (sourceRect.width / sourceSize.width)),
            static_cast<float>((targetRect.height / framebufferSize.height) / (sourceRect.height / sourceSize.height))};
        // On screen y runs the other way, so the vertical displacement is negated to keep its
        // direction within the picture.
        if (MVGLContext::currentContext()->renderingToScreen()) scale.y = -scale.y;
        setUniform(MVMeshDrawerVsh::meshDisplacementScale(), valueWithMVVector2(scale));

        // The filter changes are made inside this call so that they do not outlast the draw for
        // others who sample the mesh texture.
        meshTexture()->executeAndPreserveParameters([&] {
            // Every vertex reads exactly its own texel.
            meshTexture()->setMagFilterInterpolation(MVTextureInterpolationNearest);
            meshTexture()->setMinFilterInterpolation(MVTextureInterpolationNearest);
            // The index array and the primitive type must be chosen together, since the one lists
            // pairs and the other triples.
            if (drawWireframe_)
                context()->drawElements(*wireframeIndicesArray(), GL_LINES);
            else
                context()->drawElements(*indicesArray_, GL_TRIANGLES);
        });
    });
}
