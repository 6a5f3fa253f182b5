#pragma once

#include <memory>
#include <vector>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVKit/MVRotatedRect.h"
#include "MVKit/MVVector.h"

class MVArrayBuffer;

// Drawing lists of rotated rectangles: element i of the sources (source-texture pixels) into
// element i of the targets (framebuffer pixels), corner k onto corner k, later rectangles over
// earlier ones. The lists must be of equal length.
class MVMultiRectDrawerProtocol {
public:
    using RotatedRects = std::vector<std::shared_ptr<MVRotatedRect>>;

    virtual ~MVMultiRectDrawerProtocol() = default;
    virtual void drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                  const RotatedRects& sourceRects) = 0;
    virtual void drawRotatedRectsInFramebufferWithSize(const RotatedRects& targetRects, cv::Size2d framebufferSize,
                                                       const RotatedRects& sourceRects) = 0;
};

// One vertex of a multi draw: the position in framebuffer pixels with the rectangle's depth (i / n
// for rectangle i of n; depth testing stays off, so it orders nothing) and the normalised texcoord.
struct MVMultiRectDrawerVertex {
    MVVector3 position;
    MVVector2 texcoord;
};

// Draws any number of rotated rectangles in one GPU draw call, two triangles each, over a vertex
// buffer rebuilt for every call.
class MVMultiRectDrawer : public MVTextureDrawerBase, public MVMultiRectDrawerProtocol {
public:
    static std::shared_ptr<MVMultiRectDrawer> drawerWithProgram(std::shared_ptr<MVProgram> program,
                                                                const std::shared_ptr<MVTexture>& sourceTexture,
                                                                const UniformToTexture& auxiliaryTextures = {});

    void drawRectInFramebufferWithSize(const cv::Rect2d& targetRect, cv::Size2d framebufferSize,
                                       const cv::Rect2d& sourceRect) override;
    void drawRotatedRects(const RotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                          const RotatedRects& sourceRects) override;
    // Empty lists draw nothing and set nothing.
    void drawRotatedRectsInFramebufferWithSize(const RotatedRects& targetRects, cv::Size2d framebufferSize,
                                               const RotatedRects& sourceRects) override;

    // The vertices of the last multi draw.
    const std::shared_ptr<MVArrayBuffer>& arrayBuffer() const { return arrayBuffer_; }

protected:
    using MVTextureDrawerBase::MVTextureDrawerBase;
    std::shared_ptr<MVDrawingContext> createDrawingContext() override;

private:
    void updateArrayBufferWithTargetRects(const RotatedRects& targetRects, const RotatedRects& sourceRects);
    static void addTrianglesTo(std::vector<MVMultiRectDrawerVertex>* vertices, double z,
                               const MVRotatedRect& targetRect, const MVRotatedRect& sourceRect, cv::Size2d sourceSize);

    std::shared_ptr<MVArrayBuffer> arrayBuffer_;
};
