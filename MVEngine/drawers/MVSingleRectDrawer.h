#pragma once

#include <functional>
#include <memory>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVVector.h"

class MVArrayBuffer;
class MVRotatedRect;
class MVVertexArray;

// One vertex of the unit square the single rect drawer places with its matrices.
struct MVSingleRectDrawerVertex {
    MVVector2 position;
    MVVector2 texcoord;
};

// Draws one rectangle per GPU draw call over a fixed unit-square vertex buffer, placed by the
// "modelview" and "texture" matrices.
class MVSingleRectDrawer : public MVTextureDrawerBase {
public:
    static std::shared_ptr<MVSingleRectDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                                 const std::shared_ptr<MVTexture>& sourceTexture,
                                                                 const UniformToTexture& auxiliaryTextures = {});

    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;

    // Corner k of the source lands on corner k of the target. A missing framebuffer draws nothing.
    void drawRotatedRect(const std::shared_ptr<const MVRotatedRect>& targetRect, const std::shared_ptr<MVFbo>& fbo,
                         const std::shared_ptr<const MVRotatedRect>& sourceRect);
    void drawRotatedRectInFramebufferWithSize(const std::shared_ptr<const MVRotatedRect>& targetRect,
                                              cv::Size2d framebufferSize,
                                              const std::shared_ptr<const MVRotatedRect>& sourceRect);

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;

private:
    // Sets the projection and runs the block inside the context's state preservation with the
    // winding of the drawing frame.
    void framebufferWithSize(cv::Size2d size, const std::function<void()>& drawBlock);
};
