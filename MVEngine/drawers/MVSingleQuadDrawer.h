#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVVector.h"

class MVQuad;

// Drawing one quadrilateral of a source texture onto a quadrilateral of a framebuffer, mapped
// projectively: each point of the target shows the source point with the same parameter on the
// unit square under the two quads' transforms. Target quads are in framebuffer pixels, source
// quads in source-texture pixels. A missing quad maps everything to one point, so a missing
// target draws nothing.
class MVSingleQuadDrawerProtocol {
public:
    virtual ~MVSingleQuadDrawerProtocol() = default;

    // Draws into the framebuffer's attachment, bound for drawing around the draw; a missing
    // framebuffer draws nothing.
    virtual void drawQuad(const std::shared_ptr<const MVQuad>& targetQuad, const std::shared_ptr<MVFbo>& fbo,
                          const std::shared_ptr<const MVQuad>& sourceQuad) = 0;
    // Draws into whatever framebuffer is bound, whose size the caller gives.
    virtual void drawQuadInFramebufferWithSize(const std::shared_ptr<const MVQuad>& targetQuad,
                                               cv::Size2d framebufferSize,
                                               const std::shared_ptr<const MVQuad>& sourceQuad) = 0;
};

// One vertex of the unit square whose placement the quad transforms give.
struct MVSingleQuadDrawerVertex {
    MVVector2 position;
    MVVector2 texcoord;
};

// The quad drawer proper: one draw call of a fixed four-vertex strip per quad pair. The target's
// projective factor goes into the vertex's w, so the GPU interpolates across the target in
// perspective; the source's goes into the third component of the "texture" matrix's result.
class MVSingleQuadDrawer : public MVTextureDrawerBase, public MVSingleQuadDrawerProtocol {
public:
    static std::shared_ptr<MVSingleQuadDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                                 const std::shared_ptr<MVTexture>& sourceTexture,
                                                                 const UniformToTexture& auxiliaryTextures = {});

    // Rectangles go through their quads: one of zero width or height has none and draws nothing.
    void drawRect(const cv::Rect2d& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const cv::Rect2d& sourceRect) override;
    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;

    void drawQuad(const std::shared_ptr<const MVQuad>& targetQuad, const std::shared_ptr<MVFbo>& fbo,
                  const std::shared_ptr<const MVQuad>& sourceQuad) override;
    void drawQuadInFramebufferWithSize(const std::shared_ptr<const MVQuad>& targetQuad, cv::Size2d framebufferSize,
                                       const std::shared_ptr<const MVQuad>& sourceQuad) override;
    // Binds the framebuffer once and draws pair i for i from 0 upwards; the lists must be of equal
    // length.
    void drawQuads(const std::vector<std::shared_ptr<const MVQuad>>& targetQuads, const std::shared_ptr<MVFbo>& fbo,
                   const std::vector<std::shared_ptr<const MVQuad>>& sourceQuads);

    // The drawing frame for a framebuffer of the given size: sets the projection and runs the
    // block inside the context's state preservation with the winding of the frame. Shared by the
    // drawers that place a unit square with projective transforms.
    void framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock);

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;
};
