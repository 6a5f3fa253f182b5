#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/runtime/Object.h"

class MVGridDrawer;

// The lines between content pixels over the canvas, faded in between a minimum and a maximum zoom
// scale (screen pixels per content pixel) up to a maximum opacity, and blended so that their
// colour goes only where the framebuffer below is opaque. Made for a content size.
class MVViewPixelGrid : public pf::Object {
public:
    // Red, green and blue 0.2, opaque.
    static const pf::Color& defaultColor();

    explicit MVViewPixelGrid(cv::Size2d contentSize);

    // 0 below the minimum zoom (and when the maximum is not above it), rising linearly to the
    // maximum opacity at the maximum zoom, and staying there.
    double gridOpacityForZoomScale(double zoomScale) const;
    // Draws the grid of the region of the content (content pixels) that fills the bound
    // framebuffer of the given size, if its zoom makes it visible.
    void drawContentRegion(const cv::Rect2d& region, cv::Size2d framebufferSize);

    const pf::Color& color() const { return color_; }
    // Nothing restores the default colour.
    void setColor(std::optional<pf::Color> color);
    double maxOpacity() const { return maxOpacity_; }
    void setMaxOpacity(double opacity);
    double minZoomScale() const { return minZoomScale_; }
    void setMinZoomScale(double scale);
    double maxZoomScale() const { return maxZoomScale_; }
    void setMaxZoomScale(double scale);
    // The drawer of the lines, with the colour and the opacity of the last draw. It is made the
    // first time the grid shows or this is asked for: a large photo's grid holds a line per
    // column and per row, which a screen that opens at the fit never draws.
    const std::shared_ptr<MVGridDrawer>& gridDrawer() const;

private:
    pf::Color color_;
    double maxOpacity_ = 0.5;
    double minZoomScale_ = 5;
    double maxZoomScale_ = 5;
    cv::Size2d contentSize_;
    double opacity_ = 0;
    mutable std::shared_ptr<MVGridDrawer> gridDrawer_;
};
