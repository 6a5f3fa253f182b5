#include "app/camera/QVCameraFocusView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"

std::shared_ptr<QVCameraFocusView> QVCameraFocusView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVCameraFocusView>(frame);
    view->setOpaque(false);
    return view;
}

void QVCameraFocusView::setPlusLength(double length) {
    plusLength_ = length;
    setNeedsDisplay();
}
void QVCameraFocusView::setLineWidth(double width) {
    lineWidth_ = width;
    setNeedsDisplay();
}
void QVCameraFocusView::setOutlineWidth(double width) {
    outlineWidth_ = width;
    setNeedsDisplay();
}
void QVCameraFocusView::setColor(const pf::Color& color) {
    color_ = color;
    setNeedsDisplay();
}
void QVCameraFocusView::setOutlineColor(const pf::Color& color) {
    outlineColor_ = color;
    setNeedsDisplay();
}

pf::Rect QVCameraFocusView::squareRect() const {
    const double half = outlineStroke() / 2;
    return bounds().insetBy(half, half);
}

void QVCameraFocusView::draw(pf::BitmapContext& context, const pf::Rect&) {
    drawSquare(context);
    drawPlus(context);
}

void QVCameraFocusView::drawSquare(pf::BitmapContext& context) const {
    const pf::Path square = pf::Path::withRect(squareRect());
    context.setLineWidth(outlineStroke());
    context.setStrokeColor(outlineColor_);
    context.strokePath(square);
    context.setLineWidth(lineWidth_);
    context.setStrokeColor(color_);
    context.strokePath(square);
}

void QVCameraFocusView::drawPlus(pf::BitmapContext& context) const {
    const pf::Rect b = bounds();
    const double h = plusLength_ / 2;
    const double o = outlineWidth_;
    context.saveGState();
    context.translateCTM(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
    const auto plus = [](double half) {
        pf::Path path;
        path.moveTo({-half, 0});
        path.lineTo({half, 0});
        path.moveTo({0, -half});
        path.lineTo({0, half});
        return path;
    };
    context.setLineWidth(outlineStroke());
    context.setStrokeColor(outlineColor_);
    context.strokePath(plus(h + o));
    context.setLineWidth(lineWidth_);
    context.setStrokeColor(color_);
    context.strokePath(plus(h));
    context.restoreGState();
}
