/*
 * Draws a shutter button from two sizes, a ring width and two colours, with both ellipses computed
 * from the current bounds at each draw. The setters store a value and ask for a redraw, so they
 * can be called in any order.
 */
#include "app/camera/QVCameraShootButton.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"

std::shared_ptr<QVCameraShootButton> QVCameraShootButton::make(const pf::Rect& frame) {
    auto button = std::make_shared<QVCameraShootButton>(frame);
    button->setOpaque(false);
    return button;
}

void QVCameraShootButton::setRingSize(pf::Size size) {
    ringSize_ = size;
    setNeedsDisplay();
}
void QVCameraShootButton::setRingWidth(double width) {
    ringWidth_ = width;
    setNeedsDisplay();
}
void QVCameraShootButton::setOvalSize(pf::Size size) {
    ovalSize_ = size;
    setNeedsDisplay();
}
void QVCameraShootButton::setColor(const pf::Color& color) {
    color_ = color;
    setNeedsDisplay();
}
void QVCameraShootButton::setHighlightColor(const pf::Color& color) {
    highlightColor_ = color;
    setNeedsDisplay();
}

void QVCameraShootButton::setHighlighted(bool highlighted) {
    // The base class keeps the state that draw reads through isHighlighted; the disc's colour
    // depends on it, hence the redraw.
    pf::Control::setHighlighted(highlighted);
    setNeedsDisplay();
}

pf::Rect QVCameraShootButton::centredRect(pf::Size size) const {
    const pf::Rect b = bounds();
    return pf::Rect::make(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
}

pf::Rect QVCameraShootButton::ovalRect() const {
    return centredRect(ovalSize_);
}

pf::Rect QVCameraShootButton::ringPathRect() const {
    // A stroke lies half on each side of its path, so the path is inset by half the width per
    // side. A ring of 66 with width 6 has a path of 60, and its stroke spans from 54 to 66.
    return centredRect(pf::Size{ringSize_.width - ringWidth_, ringSize_.height - ringWidth_});
}

void QVCameraShootButton::draw(pf::BitmapContext& context, const pf::Rect&) {
    context.setFillColor(isHighlighted() ? highlightColor_ : color_);
    context.fillPath(pf::Path::withEllipseInRect(ovalRect()));
    context.setLineWidth(ringWidth_);
    context.setStrokeColor(color_);
    context.strokePath(pf::Path::withEllipseInRect(ringPathRect()));
}
