/*
 * Draws a drawer's handle pill, decides which touches belong to it and reports its changes of
 * superview to a weakly held delegate. The pill's place is worked out from the bounds at drawing
 * time, so changes of colour and layout just ask for a redraw.
 */
#include "app/library/drawer/QVDrawerHandleView.h"

#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Screen.h"

std::shared_ptr<QVDrawerHandleView> QVDrawerHandleView::make(const pf::Rect& frame) {
    return std::make_shared<QVDrawerHandleView>(frame);
}

pf::Size QVDrawerHandleView::handleSize() {
    return qv_sizeForHeight(*pf::Screen::mainScreen(), qv_heightTable({{480, pf::Value::fromStruct(pf::Size{25, 3})},
                                                                       {568, pf::Value::fromStruct(pf::Size{25, 3})},
                                                                       {667, pf::Value::fromStruct(pf::Size{29, 4})},
                                                                       {736, pf::Value::fromStruct(pf::Size{33, 4})}}));
}

// A strip of 300 by 20 with a 25 by 3 pill gives the origin (137.5, 8.5). A strip of 20 by 300
// swaps the pill to 3 by 25 at (8.5, 137.5). A square strip keeps it lying down.
pf::Rect QVDrawerHandleView::pillRect() const {
    pf::Size pill = handleSize();
    const pf::Rect b = bounds();
    if (b.width() < b.height()) pill = pf::Size{pill.height, pill.width};
    return pf::Rect::make(b.width() / 2 - pill.width / 2, b.height() / 2 - pill.height / 2, pill.width, pill.height);
}

void QVDrawerHandleView::setHandleColor(std::optional<pf::Color> color) {
    handleColor_ = color;
    setNeedsDisplay();
}

// Without a colour nothing is drawn, though the strip still takes touches.
void QVDrawerHandleView::draw(pf::BitmapContext& context, const pf::Rect&) {
    if (!handleColor_) return;
    context.setFillColor(*handleColor_);
    // A radius beyond half the thickness gives the pill round ends.
    context.fillPath(pf::Path::withRoundedRect(pillRect(), 100, 100));
}

void QVDrawerHandleView::layoutSubviews() {
    pf::View::layoutSubviews();
    setNeedsDisplay();
}

// Negative insets widen the area past the bounds: a top inset of -10 on a strip 20 high starts the
// area 10 points higher and makes it 30 high.
bool QVDrawerHandleView::pointInside(pf::Point point, pf::Event*) const {
    const pf::Rect b = bounds();
    const pf::Rect area = pf::Rect::make(b.minX() + touchInsets_.left, b.minY() + touchInsets_.top,
                                         b.width() - touchInsets_.left - touchInsets_.right,
                                         b.height() - touchInsets_.top - touchInsets_.bottom);
    return area.contains(point);
}

void QVDrawerHandleView::willMoveToSuperview(pf::View* superview) {
    if (auto d = delegate_.lock()) d->handleViewWillMoveToSuperview(*this, superview);
}

// After a removal the superview passed on is null, which is the sign by which the drawer takes its
// handle back.
void QVDrawerHandleView::didMoveToSuperview() {
    if (auto d = delegate_.lock()) d->handleViewDidMoveToSuperview(*this, superview().get());
}
