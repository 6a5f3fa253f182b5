/*
 * Maps points, rectangles and quads between content pixels and view points by way of the
 * framebuffer. Each call asks the view for its current visible rectangle, so nothing is cached and
 * a result goes stale once the canvas zooms or pans. The two point conversions do the real work;
 * the rectangle and quad versions pass them as function pointers to the shared helpers.
 */
#include "app/feature/views/MVViewCoordinates.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVQuad.h"

namespace {
// The result is in framebuffer pixels, not view points, so callers still have to apply the content
// scale factor.
pf::AffineTransform qvContentToFramebufferTransform(const MVView& view) {
    return view.transformForVisibleContentRect(view.visibleContentRect());
}

MVQuadCorners qvConvertCorners(const MVQuadCorners& corners, pf::Point (*convert)(const MVView&, pf::Point),
                               const MVView& view) {
    MVQuadCorners converted;
    for (std::size_t i = 0; i < corners.size(); ++i) converted[i] = convert(view, corners[i]);
    return converted;
}

// Converting two opposite corners lets zoom and pan both act through the point conversion; the
// size is then their difference.
pf::Rect qvConvertRect(const MVView& view, const pf::Rect& rect, pf::Point (*convert)(const MVView&, pf::Point)) {
    const pf::Point origin = convert(view, rect.origin);
    const pf::Point corner =
        convert(view, pf::Point{rect.origin.x + rect.size.width, rect.origin.y + rect.size.height});
    return pf::Rect::make(origin.x, origin.y, corner.x - origin.x, corner.y - origin.y);
}
}  // namespace

pf::Point convertPointFromContentToView(const MVView& view, pf::Point point) {
    // With a scale factor of 2, framebuffer pixel (200, 100) becomes view point (100, 50).
    return qvContentToFramebufferTransform(view).apply(point) * (1.0 / view.contentScaleFactor());
}

pf::Point convertPointFromViewToContent(const MVView& view, pf::Point point) {
    const auto inverse = qvContentToFramebufferTransform(view).inverted();
    // A canvas without content or size has no inverse; it shows no content to point at.
    if (!inverse) return pf::Point{};
    // Points become framebuffer pixels first, because the inverse expects those; this undoes the
    // forward steps in reverse order.
    return inverse->apply(point * view.contentScaleFactor());
}

pf::Rect convertRectFromContentToView(const MVView& view, const pf::Rect& rect) {
    return qvConvertRect(view, rect, &convertPointFromContentToView);
}

pf::Rect convertRectFromNormalizedContentToContent(const MVView& view, const pf::Rect& rect) {
    // For 400 × 200 content, origin (0.25, 0.5) with size (0.5, 0.5) gives origin (100, 100) and
    // size (200, 100).
    const cv::Size2d size = view.contentSize();
    return pf::Rect::make(rect.origin.x * size.width, rect.origin.y * size.height, rect.size.width * size.width,
                          rect.size.height * size.height);
}

pf::Rect convertRectFromNormalizedContentToView(const MVView& view, const pf::Rect& rect) {
    return convertRectFromContentToView(view, convertRectFromNormalizedContentToContent(view, rect));
}

pf::Rect convertRectFromViewToContent(const MVView& view, const pf::Rect& rect) {
    // Without an inverse transform both corners convert to the zero point, so the result is an
    // empty rectangle at the origin.
    return qvConvertRect(view, rect, &convertPointFromViewToContent);
}

std::shared_ptr<MVQuad> convertQuadFromContentToView(const MVView& view, const MVQuad& quad) {
    return std::make_shared<MVQuad>(qvConvertCorners(quad.corners(), &convertPointFromContentToView, view));
}

std::shared_ptr<MVQuad> convertQuadFromViewToContent(const MVView& view, const MVQuad& quad) {
    return std::make_shared<MVQuad>(qvConvertCorners(quad.corners(), &convertPointFromViewToContent, view));
}
