#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <opencv2/core/types.hpp>
#include <vector>

#include "MVEngine/gpu/MVRenderState.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/Object.h"

class MVDrawingContext;
class MVFbo;
class MVProgram;

// One corner of a grid line's band: `position` lies one grid unit off the line, `offset` is the
// unit vector from the line towards that corner (so position - offset is on the line).
struct MVGridDrawerVertex {
    MVVector2 position;
    MVVector2 offset;
};

// Draws a lattice of lines, one at every whole grid unit from 0 to the grid's size, over the
// region of the grid that fills a framebuffer. The lines keep `width` framebuffer pixels whatever
// the zoom; the region only moves and scales the lattice. The geometry of all lines is built once
// from the size given at creation, so a draw is a few uniform writes and one draw call. `color`
// reaches the program premultiplied by `opacity`, and every draw runs in the drawer's render state
// (premultiplied source-over unless the owner sets another).
class MVGridDrawer : public pf::Object {
public:
    static std::shared_ptr<MVGridDrawer> drawerWithSize(cv::Size2d size);

    // Binds the framebuffer for drawing and draws the region into all of it.
    void drawSubGridInRegion(const cv::Rect2d& region, const std::shared_ptr<MVFbo>& fbo);
    // Draws into the framebuffer that is bound, of the given size in pixels.
    void drawSubGridInRegion(const cv::Rect2d& region, cv::Size2d framebufferSize);

    // The bands of the vertical lines at x = 0, 1, ... up to the width, then those of the
    // horizontal ones; six vertices (two triangles) per line.
    std::vector<MVGridDrawerVertex> verticesForVerticalGridLines() const;
    std::vector<MVGridDrawerVertex> verticesForHorizontalGridLines() const;
    // Takes the region onto the framebuffer: its origin to 0, its size to the framebuffer's.
    static glm::mat4 modelviewForGridRegion(const cv::Rect2d& region, cv::Size2d targetSize);

    // Size in grid units; setting it later does not rebuild the lines.
    cv::Size2d size() const { return size_; }
    void setSize(cv::Size2d size) { size_ = size; }
    MVVector4 color() const { return color_; }
    void setColor(MVVector4 color) { color_ = color; }
    // Kept within [0, 1]; a NaN becomes 1.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    // Line width in framebuffer pixels.
    unsigned width() const { return width_; }
    void setWidth(unsigned width) { width_ = width; }

    const MVRenderState& renderState() const { return renderState_; }
    void setRenderState(const MVRenderState& renderState) { renderState_ = renderState; }

    const std::shared_ptr<MVProgram>& program() const { return program_; }
    const std::shared_ptr<MVDrawingContext>& context() const { return context_; }

    explicit MVGridDrawer(cv::Size2d size);

private:
    void setDefaults();
    std::shared_ptr<MVProgram> createProgram() const;
    std::shared_ptr<MVDrawingContext> createDrawingContext() const;
    void setUniformsForGridRegion(const cv::Rect2d& region, cv::Size2d framebufferSize);
    void setProjectionAndPixelSizeForFramebufferWithSize(cv::Size2d size);
    void setProjectionAndPixelSizeForScreenFramebufferWithSize(cv::Size2d size);
    void drawWithClockwiseFrontFacingPolygons(bool clockwise);

    MVRenderState renderState_ = MVRenderState::sourceOver();
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVDrawingContext> context_;
    cv::Size2d size_;
    MVVector4 color_;
    double opacity_ = 1;
    unsigned width_ = 1;
};
