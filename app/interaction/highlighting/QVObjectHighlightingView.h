#pragma once

#include <limits>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/ui/views/View.h"

class MVQuad;
class MVView;
namespace pf {
class ShapeLayer;
}

// The outline of the object the user works on, over the canvas: a shape layer through the four
// corners of a quad given in content pixels, converted to view points through the canvas (its zoom
// and pan at the time) and moved by viewOffset, the view's own origin in the canvas view. The
// outline may lie `offset` view points outside the quad, round its corners by cornerRadius or draw
// circles of that radius around them with gapped edges, and its line width may follow the canvas
// zoom. The view never takes a touch: touches reach the canvas beneath.
//
// Without a quad the view shows nothing and owns no layer; the next quad makes a fresh one with
// the current colours and shadow. A self-intersecting quad (a corner dragged across the opposite
// edge) is refused: the view keeps its previous quad and outline. The feature screen keeps the
// frame on the visible content and sets viewOffset, the border colour and the quad; it re-lays the
// view out after every navigation. Main thread only.
class QVObjectHighlightingView : public pf::View {
    PF_CLASS(QVObjectHighlightingView, pf::View)
public:
    explicit QVObjectHighlightingView(const pf::Rect& frame = pf::Rect::zero());
    static std::shared_ptr<QVObjectHighlightingView> make(const pf::Rect& frame = pf::Rect::zero());

    // How far the outline lies outside the quad, in view points.
    PF_BOUNDED_PROPERTY(double, offset, Offset, 0.0, std::numeric_limits<double>::max(), 0.0, updateBoundingBox())
    // Rounding of the outline's corners, in view points.
    PF_BOUNDED_PROPERTY(double, cornerRadius, CornerRadius, 0.0, std::numeric_limits<double>::max(), 0.0,
                        updateBoundingBox())
    // Width of the outline, in view points.
    PF_BOUNDED_PROPERTY(double, borderWidth, BorderWidth, 0.0, 20.0, 1.0, borderWidthChanged())
    // Horizontal shift of the outline's shadow, in view points.
    PF_BOUNDED_PROPERTY(double, shadowOffsetX, ShadowOffsetX, -10.0, 10.0, 0.0, applyShadowOffset())
    // Vertical shift of the outline's shadow, in view points.
    PF_BOUNDED_PROPERTY(double, shadowOffsetY, ShadowOffsetY, -10.0, 10.0, 0.0, applyShadowOffset())
    // Blur of the outline's shadow, in view points.
    PF_BOUNDED_PROPERTY(double, shadowBlurRadius, ShadowBlurRadius, 0.0, 10.0, 1.0, applyShadowBlurRadius())

    // The outlined quad (a copy), or null.
    const std::shared_ptr<MVQuad>& quad() const { return quad_; }
    // Null removes the outline. A self-intersecting quad is refused (false) and changes nothing.
    bool setQuad(const std::shared_ptr<const MVQuad>& quad);

    pf::Point viewOffset() const { return viewOffset_; }
    virtual void setViewOffset(pf::Point offset);
    // The canvas, held weakly; without one content pixels are taken as view points.
    std::shared_ptr<MVView> coordinateConverter() const { return coordinateConverter_.lock(); }
    void setCoordinateConverter(const std::shared_ptr<MVView>& converter) { coordinateConverter_ = converter; }
    bool updateBorderWidthAccordingToZoomScale() const { return followZoom_; }
    void setUpdateBorderWidthAccordingToZoomScale(bool follow) { followZoom_ = follow; }
    bool showCornerCircles() const { return showCornerCircles_; }
    void setShowCornerCircles(bool show);

    const pf::Color& borderColor() const { return borderColor_; }
    virtual void setBorderColor(const pf::Color& color);
    const pf::Color& fillColor() const { return fillColor_; }
    // Animated: the layer's fill animates from the previous colour over the enclosing
    // transaction's duration; otherwise it changes at once, with no implicit animation.
    void setFillColor(const pf::Color& color, bool animated = false);
    const pf::Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(const pf::Color& color);

    // The drawn layer; made on first use while a quad is set, null without one.
    std::shared_ptr<pf::ShapeLayer> boundingBox();
    // The layer as it is, without making one.
    const std::shared_ptr<pf::ShapeLayer>& currentBoundingBox() const { return boundingBox_; }

    // With a quad, recomputes the outline and asks for a redisplay; nothing without one.
    void setNeedsDisplay() override;
    // Never a touch.
    std::shared_ptr<pf::View> hitTest(pf::Point point, pf::Event* event) override;

    static void describe(pf::ClassDescription<QVObjectHighlightingView>&) {}

private:
    void setBoundingBox(std::shared_ptr<pf::ShapeLayer> layer);
    void createBoundingBox();
    void updateBoundingBox();
    void borderWidthChanged();
    void applyShadowOffset();
    void applyShadowBlurRadius();
    pf::Point contentToView(pf::Point point) const;

    std::shared_ptr<pf::ShapeLayer> boundingBox_;
    std::shared_ptr<MVQuad> quad_;
    std::weak_ptr<MVView> coordinateConverter_;
    pf::Point viewOffset_;
    pf::Color borderColor_, fillColor_, shadowColor_;
    bool followZoom_ = false;
    bool showCornerCircles_ = false;
};
