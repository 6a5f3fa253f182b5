#pragma once

#include <array>
#include <memory>
#include <opencv2/core/types.hpp>

#include "MVKit/MVVector.h"
#include "platform/runtime/Object.h"

class MVArrayBuffer;
class MVDrawingContext;
class MVFbo;
class MVProgram;
class MVTexture;
class MVVertexArray;
class MVVertexArrayElement;

// Four named corners. Note the order of the array: bottom-left before bottom-right, unlike the
// corners of a quad.
struct MVCropDrawerRect {
    std::array<MVVector2, 4> corners{};

    MVVector2& topLeft() { return corners[0]; }
    MVVector2& topRight() { return corners[1]; }
    MVVector2& bottomLeft() { return corners[2]; }
    MVVector2& bottomRight() { return corners[3]; }
    const MVVector2& topLeft() const { return corners[0]; }
    const MVVector2& topRight() const { return corners[1]; }
    const MVVector2& bottomLeft() const { return corners[2]; }
    const MVVector2& bottomRight() const { return corners[3]; }
};

struct MVCropDrawerVertex {
    MVVector2 position;  // target corner, framebuffer pixels
    MVVector2 texcoord;  // source corner, normalised texture coordinates
};

// Copies a four-cornered region of one texture into a four-cornered region of a framebuffer,
// every target corner receiving the source corner of the same name. Handing over the source
// corners turned or mirrored turns or mirrors the copy; face culling is off, so mirrored copies,
// whose triangles wind the other way, are drawn too. The region is drawn as two triangles sharing
// the top-left to bottom-right diagonal, each mapped affinely: rectangles and their quarter turns
// and mirror images map exactly. The corners are not checked.
class MVCropDrawer : public pf::Object {
public:
    // The passthrough program over the texture, which stays the drawer's source.
    static std::shared_ptr<MVCropDrawer> drawerWithTexture(const std::shared_ptr<MVTexture>& texture);

    void drawRect(const MVCropDrawerRect& targetRect, const std::shared_ptr<MVFbo>& fbo,
                  const MVCropDrawerRect& sourceRect);
    // Target corners in pixels of the bound framebuffer, source corners in pixels of the texture.
    void drawRectInFramebufferWithSize(const MVCropDrawerRect& targetRect, cv::Size2d framebufferSize,
                                       const MVCropDrawerRect& sourceRect);
    // Writes the six vertices of the two triangles.
    void updateArrayBufferWithTargetRect(const MVCropDrawerRect& targetRect, const MVCropDrawerRect& sourceRect);

    const std::shared_ptr<MVTexture>& texture() const { return texture_; }
    const std::shared_ptr<MVProgram>& program() const { return program_; }
    const std::shared_ptr<MVDrawingContext>& context() const { return context_; }
    const std::shared_ptr<MVArrayBuffer>& arrayBuffer() const { return arrayBuffer_; }

    explicit MVCropDrawer(std::shared_ptr<MVTexture> texture);

private:
    void createProgram();
    void createDrawingContext();
    std::shared_ptr<MVVertexArray> createVertexArray();

    std::shared_ptr<MVTexture> texture_;
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVDrawingContext> context_;
    std::shared_ptr<MVArrayBuffer> arrayBuffer_;
};
