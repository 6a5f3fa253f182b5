/*
 * Draws a pixel grid over the visible content, fading it in as the zoom grows. Each draw derives
 * the zoom from the region and framebuffer, turns it into an opacity and, if that is positive,
 * hands the region to a grid drawer created on first need.
 */
#include "MVEngine/view/MVViewPixelGrid.h"

#include <algorithm>

#include "MVEngine/drawers/MVGridDrawer.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"

const pf::Color& MVViewPixelGrid::defaultColor() {
    static const pf::Color color = pf::Color::rgba(0.2, 0.2, 0.2, 1);
    return color;
}

MVViewPixelGrid::MVViewPixelGrid(cv::Size2d contentSize) : color_(defaultColor()), contentSize_(contentSize) {}

const std::shared_ptr<MVGridDrawer>& MVViewPixelGrid::gridDrawer() const {
    if (!gridDrawer_) {
        // Colour changes made before the drawer existed are kept in color_ and applied here.
        gridDrawer_ = MVGridDrawer::drawerWithSize(contentSize_);
        gridDrawer_->setColor(mv_mvVector(color_));
        gridDrawer_->setOpacity(opacity_);
    }
    return gridDrawer_;
}

void MVViewPixelGrid::setColor(std::optional<pf::Color> color) {
    color_ = color.value_or(defaultColor());
    if (gridDrawer_) gridDrawer_->setColor(mv_mvVector(color_));
}

void MVViewPixelGrid::setMaxOpacity(double opacity) {
    maxOpacity_ = std::clamp(opacity, 0.0, 1.0);
}

void MVViewPixelGrid::setMinZoomScale(double scale) {
    minZoomScale_ = std::max(scale, 0.0);
}

void MVViewPixelGrid::setMaxZoomScale(double scale) {
    maxZoomScale_ = std::max(scale, 0.0);
}

double MVViewPixelGrid::gridOpacityForZoomScale(double zoomScale) const {
    // An empty or reversed zoom range gives no grid, which also keeps the division below away from
    // zero.
    if (zoomScale < minZoomScale_ || maxZoomScale_ <= minZoomScale_) return 0;
    // With limits 4 and 8 and a maximum opacity of 0.5, zoom 6 gives 0.25, and 8 or more gives
    // 0.5.
    return maxOpacity_ * std::min(1.0, (zoomScale - minZoomScale_) / (maxZoomScale_ - minZoomScale_));
}

void MVViewPixelGrid::drawContentRegion(const cv::Rect2d& region, cv::Size2d framebufferSize) {
    // A 100 x 50 region in an 800 x 800 framebuffer gives min(8, 16) = 8.
    const double zoomScale = std::min(framebufferSize.width / region.width, framebufferSize.height / region.height);
    opacity_ = gridOpacityForZoomScale(zoomScale);
    if (gridDrawer_) gridDrawer_->setOpacity(opacity_);
    // Returning here means an invisible grid neither creates a drawer nor needs a current context.
    if (!(opacity_ > 0)) return;
    gridDrawer();
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    // The grid's colour weighted by the framebuffer's alpha over the framebuffer, whose alpha
    // stays: no grid shows on transparent pixels.
    gridDrawer_->setRenderState(
        MVRenderState::blending({GL_DST_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ONE}, {GL_FUNC_ADD, GL_FUNC_ADD}));
    gridDrawer_->drawSubGridInRegion(region, framebufferSize);
}
