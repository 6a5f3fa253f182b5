#pragma once

#include <functional>
#include <memory>
#include <string>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVVector.h"

class MVIndicesArray;

// One grid point of the unit square; position and texture parameter are the same point.
struct MVMeshDrawerVertex {
    MVVector2 position;
    MVVector2 texcoord;
};

// Draws a rectangle of a source texture into a rectangle of a framebuffer through a regular grid
// of C × R vertices, one per texel of a mesh texture of C × R texels, each moved by the
// displacement stored in its texel (first two components, in fractions of the source texture):
// the content at a grid point is drawn where its displacement puts it, interpolated linearly over
// the grid's triangles. In wireframe mode the grid's edges are drawn as lines instead.
//
// The program pairs the drawer's vertex shader with a fragment shader of the caller's that reads
// "sourceTexture" at the varying vTexcoord (the passthrough shader by default). The grid is built
// once from the mesh texture's size; its contents may change between draws, its size may not.
class MVMeshDrawer : public MVTextureDrawerBase {
public:
    // The mesh texture must hold half floats, two or four components.
    static std::shared_ptr<MVMeshDrawer> drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture,
                                                                 const std::shared_ptr<MVTexture>& meshTexture);
    static std::shared_ptr<MVMeshDrawer> drawerWithSourceTexture(const std::shared_ptr<MVTexture>& sourceTexture,
                                                                 const std::shared_ptr<MVTexture>& meshTexture,
                                                                 const std::string& fragmentSource);

    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    // The drawing frame of the quad drawers: projection by the rendering target and the winding
    // that goes with it, inside the context's state preservation.
    void framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock) {
        drawInFrameOfFramebufferWithSize(size, drawBlock);
    }

    const std::shared_ptr<MVTexture>& meshTexture() const;
    // The mesh texture's rectangle at the origin.
    cv::Rect2d meshRect() const;
    const std::shared_ptr<MVIndicesArray>& indicesArray() const { return indicesArray_; }
    // Made on first use.
    const std::shared_ptr<MVIndicesArray>& wireframeIndicesArray();
    bool drawWireframe() const { return drawWireframe_; }
    void setDrawWireframe(bool drawWireframe) { drawWireframe_ = drawWireframe; }

    // The program of the drawer's vertex shader and the given fragment shader.
    static std::shared_ptr<MVProgram> createProgramWithFragmentSource(const std::string& fragmentSource);

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;

private:
    std::shared_ptr<MVIndicesArray> createIndicesArray() const;
    std::shared_ptr<MVIndicesArray> createWireframeIndicesArray() const;

    std::shared_ptr<MVIndicesArray> indicesArray_;
    std::shared_ptr<MVIndicesArray> wireframeIndicesArray_;
    bool drawWireframe_ = false;
};
