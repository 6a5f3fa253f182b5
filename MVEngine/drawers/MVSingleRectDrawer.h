#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVRotatedRect.h"
#include "MVKit/MVVector.h"

class MVArrayBuffer;
class MVVertexArray;

// Drawing one rotated rectangle of the source texture into one of the framebuffer, one GPU draw
// call each. Targets are in framebuffer pixels, sources in source-texture pixels; the source's
// corner k lands on the target's corner k.
class MVSingleRectDrawerProtocol {
public:
    virtual ~MVSingleRectDrawerProtocol() = default;
    virtual void drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                 const std::shared_ptr<MVFbo>& fbo,
                                 const std::shared_ptr<const MVRotatedRect>& sourceRect) = 0;
    virtual void drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                                      cv::Size2d framebufferSize,
                                                      const std::shared_ptr<const MVRotatedRect>& sourceRect) = 0;
};

// One vertex of the unit square the single rect drawer places with its matrices.
struct MVSingleRectDrawerVertex {
    MVVector2 position;
    MVVector2 texcoord;
};

// Draws one rectangle per GPU draw call over a fixed unit-square vertex buffer, placed by the
// "modelview" and "texture" matrices.
class MVSingleRectDrawer : public MVTextureDrawerBase, public MVSingleRectDrawerProtocol {
public:
    using RotatedRects = std::vector<std::shared_ptr<MVRotatedRect>>;

    static std::shared_ptr<MVSingleRectDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                                 const std::shared_ptr<MVTexture>& sourceTexture,
                                                                 const UniformToTexture& auxiliaryTextures = {});

    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    void drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect, const std::shared_ptr<MVFbo>& fbo,
                         const std::shared_ptr<const MVRotatedRect>& sourceRect) override;
    void drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                              cv::Size2d framebufferSize,
                                              const std::shared_ptr<const MVRotatedRect>& sourceRect) override;
    // Element i of the sources into element i of the targets, one draw call each, in order; the
    // framebuffer is bound once.
    void drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                          const RotatedRects& sourceRects);

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;

private:
    // Sets the projection and runs the block inside the context's state preservation with the
    // winding of the drawing frame.
    void framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock);
};
