#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/Object.h"

class MVArrayBuffer;
class MVCircularMeshModel;
class MVIndicesArray;
class MVProgramFactory;
class MVVertexArray;
class MVVertexArrayElement;

// How a circular patch is made; the drawer's program tells only heal apart.
enum : std::uint64_t {
    // The source disc, corrected along the rim towards the target's colours.
    MVCircularPatchModePatch = 0,
    // The target disc filled in from its own rim.
    MVCircularPatchModeHeal = 1,
    // The source disc as it is.
    MVCircularPatchModeClone = 2,
};

// One vertex of the circular mesh mapped into the unit square; position and texture parameter are
// the same point.
struct MVCircularPatchDrawerVertex {
    MVVector2 position;
    MVVector2 texcoord;
};

// The membrane colour of one mesh vertex: red, green and blue correction, and coverage in alpha.
struct MVCircularPatchDrawerColor {
    MVVector4 color;
};

// Draws the disc inscribed in a source rectangle onto the disc inscribed in a target rectangle
// over the circular mesh, each vertex carrying a membrane colour that corrects the copied colour
// and fades the patch's coverage towards the rim. The source disc may be turned (by minus
// `rotation`, about its centre) and mirrored (`flip`). Only the target disc is drawn; the rest of
// the framebuffer keeps its contents.
//
// The geometry is built once from the mesh model; the membrane colours live in a buffer of their
// own, so updating them uploads one colour per vertex and leaves the geometry alone.
class MVCircularPatchDrawer : public pf::Object, public MVTextureDrawerBase {
    PF_CLASS(MVCircularPatchDrawer, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    // The program comes from the factory, over the circular patch shaders.
    static std::shared_ptr<MVCircularPatchDrawer> drawerWithProgramFactory(
        const std::shared_ptr<MVProgramFactory>& programFactory, const std::shared_ptr<MVTexture>& sourceTexture);

    // Radians; any finite angle. Read at every draw.
    PF_BOUNDED_PROPERTY(double, rotation, Rotation, -DBL_MAX, DBL_MAX, 0.0)
    // Opacity of the patch over the target (0 the target unchanged).
    PF_BOUNDED_PROPERTY(double, alpha, Alpha, 0.0, 1.0, 1.0, writeAlpha())
    // How much of the membrane's colour correction is applied to the copied pixels.
    PF_BOUNDED_PROPERTY(double, smoothingAlpha, SmoothingAlpha, 0.0, 1.0, 1.0, writeSmoothingAlpha())

    bool flip() const { return flip_; }
    void setFlip(bool flip);
    std::uint64_t circularPatchMode() const { return circularPatchMode_; }
    void setCircularPatchMode(std::uint64_t circularPatchMode);

    // Made on first use.
    const std::shared_ptr<MVCircularMeshModel>& circularMeshModel();
    const std::shared_ptr<MVArrayBuffer>& membraneColorArrayBuffer();
    const std::shared_ptr<MVIndicesArray>& indicesArray() const { return indicesArray_; }

    // One colour per mesh vertex, in the model's order; any other count fails a parameter
    // assertion and leaves the colours as they were.
    void setMembraneColors(const std::vector<MVVector4>& membraneColors);
    // (0, 0, 0, 1) for every vertex: no correction, full coverage.
    std::vector<MVVector4> defaultMembraneColors();

    // The disc inscribed in the source rectangle (source-texture pixels) onto the disc inscribed in
    // the target rectangle (framebuffer pixels).
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    // The same where the framebuffer is not the source texture's size (the screen): the target
    // disc's own colours are read from `targetSourceRect` of the source texture.
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect, const cv::Rect2d& targetSourceRect);
    // The drawing frame of the quad drawers: projection by the rendering target and the winding
    // that goes with it, inside the context's state preservation.
    void framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock);

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;

private:
    void setDefaultUniforms();
    std::shared_ptr<MVVertexArray> createVertexArray();
    std::shared_ptr<MVVertexArrayElement> createVertexArrayElement();
    std::shared_ptr<MVVertexArrayElement> createMembraneColorArrayElement();
    std::shared_ptr<MVArrayBuffer> createVertexArrayBuffer();
    std::shared_ptr<MVIndicesArray> createIndicesArray();
    void updateMembraneColorArrayBufferWithColors(const std::vector<MVVector4>& colors);
    void writeAlpha();
    void writeSmoothingAlpha();

    std::shared_ptr<MVCircularMeshModel> circularMeshModel_;
    std::shared_ptr<MVIndicesArray> indicesArray_;
    std::shared_ptr<MVArrayBuffer> membraneColorArrayBuffer_;
    bool flip_ = false;
    std::uint64_t circularPatchMode_ = MVCircularPatchModePatch;
};
