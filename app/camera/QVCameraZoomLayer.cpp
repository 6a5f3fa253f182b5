/*
 * Draws the zoom slider from ten shape layers and converts touch points back into slider values.
 * Setup builds the parts once; from then on a layout pass or a new slider value only moves them
 * and redraws the lines. The circle and both lines derive from one offset from the centre,
 * computed from the stored value, so they stay in step. The plus and minus depend on the bounds
 * alone, so only a full layout pass places them.
 */
#include "app/camera/QVCameraZoomLayer.h"

#include <algorithm>

#include "app/foundation/views/QVViewUtilities.h"

namespace {

pf::Path zoomSegments(std::initializer_list<std::pair<pf::Point, pf::Point>> segments) {
    pf::Path path;
    for (const auto& [from, to] : segments) {
        path.moveTo(from);
        path.lineTo(to);
    }
    return path;
}

}  // namespace

// The parts are null until setup has run, and layout and setSliderValue dereference them, so a
// layer has to come from here rather than from the bare constructor.
std::shared_ptr<QVCameraZoomLayer> QVCameraZoomLayer::make() {
    auto layer = std::make_shared<QVCameraZoomLayer>();
    layer->setup();
    return layer;
}

std::shared_ptr<pf::ShapeLayer> QVCameraZoomLayer::layerWithPath(const pf::Path& path, double lineWidth,
                                                                 const pf::Color& stroke, pf::Point anchor) {
    auto layer = pf::ShapeLayer::make();
    layer->setPath(path);
    // Without a fill the circle stays an open ring.
    layer->setFillColor(std::nullopt);
    layer->setStrokeColor(stroke);
    layer->setLineWidth(lineWidth);
    // The bounds take the path's own box, so the anchor is a fraction of the drawn shape: {0.5, 1}
    // is the lower end of a vertical line, {0.5, 0} its upper end.
    const pf::Rect box = path.boundingBox();
    layer->setBounds(box);
    layer->setAnchorPoint(anchor);
    return layer;
}

void QVCameraZoomLayer::setup() {
    color_ = pf::Color::white();
    outlineColor_ = pf::Color::black().withAlpha(0.25);
    const pf::Point centreAnchor{0.5, 0.5};
    plusLayer_ = layerWithPath(zoomSegments({{{6, 0}, {6, 12}}, {{0, 6}, {12, 6}}}), 2, color_, centreAnchor);
    minusLayer_ = layerWithPath(zoomSegments({{{0, 0}, {12, 0}}}), 2, color_, centreAnchor);
    topLineLayer_ = layerWithPath(zoomSegments({{{0, 0}, {0, 1}}}), 1, color_, {0.5, 1});
    bottomLineLayer_ = layerWithPath(zoomSegments({{{0, 0}, {0, -1}}}), 1, color_, {0.5, 0});
    circleLayer_ = layerWithPath(pf::Path::withEllipseInRect(pf::Rect::make(0, 0, 11, 11)), 1, color_, centreAnchor);
    // Half a point longer at each end and one point thicker than the white plus, so a dark rim of
    // half a point shows on every side.
    plusOutlineLayer_ = layerWithPath(zoomSegments({{{6, -0.5}, {6, 12.5}}, {{-0.5, 6}, {12.5, 6}}}), 3,
                                      outlineColor_, centreAnchor);
    minusOutlineLayer_ = layerWithPath(zoomSegments({{{-0.5, 0}, {12.5, 0}}}), 3, outlineColor_, centreAnchor);
    topLineOutlineLayer_ = layerWithPath(zoomSegments({{{0, 0}, {0, 1}}}), 2, outlineColor_, {0.5, 1});
    bottomLineOutlineLayer_ = layerWithPath(zoomSegments({{{0, 0}, {0, -1}}}), 2, outlineColor_, {0.5, 0});
    circleOutlineLayer_ =
        layerWithPath(pf::Path::withEllipseInRect(pf::Rect::make(0, 0, 11, 11)), 2, outlineColor_, centreAnchor);
    // Later sublayers draw above earlier ones, so the outlines go in first and lie beneath the
    // white strokes.
    for (const auto& part : {plusOutlineLayer_, minusOutlineLayer_, topLineOutlineLayer_, bottomLineOutlineLayer_,
                             circleOutlineLayer_, plusLayer_, minusLayer_, topLineLayer_, bottomLineLayer_, circleLayer_})
        addSublayer(part);
    setBounds(pf::Rect{pf::Point{0, 0}, intrinsicSize()});
    setNeedsLayout();
}

pf::Point QVCameraZoomLayer::centre() const {
    const pf::Rect b = bounds();
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

void QVCameraZoomLayer::layoutSublayers() {
    pf::Layer::layoutSublayers();
    layoutPlusMinus();
    layoutCircle();
    layoutLinesLength();
    layoutLinesPosition();
}

void QVCameraZoomLayer::setSliderValue(double value) {
    // Stored before the layout calls, which read it through circleOffset. It is not clamped: a
    // value outside 0 to 1 carries the circle past the track's end.
    sliderValue_ = value;
    qv_performWithoutAnimation([this] {
        layoutCircle();
        layoutLinesLength();
        layoutLinesPosition();
    });
}

void QVCameraZoomLayer::layoutPlusMinus() {
    const pf::Point c = centre();
    plusLayer_->setPosition({c.x, c.y - 145});
    plusOutlineLayer_->setPosition({c.x, c.y - 145});
    minusLayer_->setPosition({c.x, c.y + 145});
    minusOutlineLayer_->setPosition({c.x, c.y + 145});
}

void QVCameraZoomLayer::layoutCircle() {
    const pf::Point c = centre();
    const double a = circleOffset();
    circleLayer_->setPosition({c.x, c.y + a});
    circleOutlineLayer_->setPosition({c.x, c.y + a});
}

// Each line fills the track between its end and the circle's rim. At value 0.75 the offset is
// -62.5, giving 57 points above and 182 below; at 0 the upper line gets 244.5 and the lower -5.5,
// which hides it.
void QVCameraZoomLayer::layoutLinesLength() {
    const double a = circleOffset();
    const double top = a - CircleRadius + TrackHalfLength;
    const double bottom = TrackHalfLength - a - CircleRadius;
    setLineLength(*topLineLayer_, top, -1);
    setLineLength(*topLineOutlineLayer_, top + 0.5, -1);
    setLineLength(*bottomLineLayer_, bottom, 1);
    setLineLength(*bottomLineOutlineLayer_, bottom + 0.5, 1);
    topLineLayer_->setHidden(top < 1);
    // Tested against the white line's length, not the outline's longer one, so both disappear
    // together.
    topLineOutlineLayer_->setHidden(top < 1);
    bottomLineLayer_->setHidden(bottom < 1);
    bottomLineOutlineLayer_->setHidden(bottom < 1);
}

void QVCameraZoomLayer::setLineLength(pf::ShapeLayer& line, double length, double direction) {
    // The line is drawn at its whole length. Stretching a one-point line by a scale would stretch
    // its drawn pixels too: the soft edges at its ends would smear far past the signs.
    const double drawn = std::max(length, 1.0);
    const pf::Path path = zoomSegments({{{0, 0}, {0, direction * drawn}}});
    line.setPath(path);
    line.setBounds(path.boundingBox());
}

// The position places the anchored end on the circle's rim, so the far end stays 125 points from
// the centre whatever the value.
void QVCameraZoomLayer::layoutLinesPosition() {
    const pf::Point c = centre();
    const double a = circleOffset();
    topLineLayer_->setPosition({c.x, c.y + a - CircleRadius});
    topLineOutlineLayer_->setPosition({c.x, c.y + a - CircleRadius});
    bottomLineLayer_->setPosition({c.x, c.y + a + CircleRadius});
    bottomLineOutlineLayer_->setPosition({c.x, c.y + a + CircleRadius});
}

double QVCameraZoomLayer::sliderValueFromPoint(pf::Point point) const {
    const pf::Rect b = bounds();
    // Y grows downwards but the value grows upwards, hence the subtraction; 25 points of travel
    // change the value by 0.1.
    return (b.origin.y + b.size.height - 2 - 14 - point.y) / (2 * TrackHalfLength);
}

bool QVCameraZoomLayer::containsPoint(pf::Point point) const {
    // Negative insets enlarge the box: 12 by 292 becomes 52 by 392.
    return bounds().insetBy(-20, -50).contains(point);
}
