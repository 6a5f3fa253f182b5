/*
 * Draws the marker as three flat-coloured layers: a middle strip and a border strip at each side.
 * The constructor creates the layers, so the setters can use them at once, and colour changes go
 * straight to them. Geometry waits for layoutSubviews, the one caller of updateSubLayersFrames,
 * which derives the three frames from the bounds and the border width.
 */
#include "app/feature/views/QVSliderIndicatorMarkerView.h"

#include "platform/ui/render/Layer.h"
#include "platform/ui/render/Transaction.h"

std::shared_ptr<QVSliderIndicatorMarkerView> QVSliderIndicatorMarkerView::make(const pf::Rect& frame) {
    return std::make_shared<QVSliderIndicatorMarkerView>(frame);
}

QVSliderIndicatorMarkerView::QVSliderIndicatorMarkerView(const pf::Rect& frame) : pf::View(frame) {
    setupLayers();
}

void QVSliderIndicatorMarkerView::setupLayers() {
    markerLayer_ = pf::Layer::make();
    leftBorderLayer_ = pf::Layer::make();
    rightBorderLayer_ = pf::Layer::make();
    markerLayer_->setBackgroundColor(markerColor_);
    leftBorderLayer_->setBackgroundColor(borderColor_);
    rightBorderLayer_->setBackgroundColor(borderColor_);
    layer()->addSublayer(markerLayer_);
    layer()->addSublayer(leftBorderLayer_);
    layer()->addSublayer(rightBorderLayer_);
}

void QVSliderIndicatorMarkerView::layoutSubviews() {
    updateSubLayersFrames();
}

void QVSliderIndicatorMarkerView::updateSubLayersFrames() {
    // The layers follow the marker exactly; implicit animations would make them lag behind it.
    pf::Transaction::begin();
    pf::Transaction::setDisableActions(true);
    const pf::Rect b = bounds();
    const double w = b.size.width, h = b.size.height, bw = borderWidth_;
    // The three strips tile the width without overlap. With a width of 27 and a border of 1, the
    // left border covers 0 to 1, the marker 1 to 26 and the right border 26 to 27. A border of 0
    // gives both border strips no width and the marker the whole view.
    markerLayer_->setFrame(pf::Rect::make(bw, 0, w - 2 * bw, h));
    leftBorderLayer_->setFrame(pf::Rect::make(0, 0, bw, h));
    rightBorderLayer_->setFrame(pf::Rect::make(w - bw, 0, bw, h));
    pf::Transaction::commit();
}

void QVSliderIndicatorMarkerView::setMarkerColor(const pf::Color& color) {
    if (color == markerColor_) return;
    markerColor_ = color;
    markerLayer_->setBackgroundColor(color);
}

void QVSliderIndicatorMarkerView::setBorderColor(const pf::Color& color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    leftBorderLayer_->setBackgroundColor(color);
    rightBorderLayer_->setBackgroundColor(color);
}

void QVSliderIndicatorMarkerView::setBorderWidth(double width) {
    if (width == borderWidth_) return;
    borderWidth_ = width;
    // Only the frames depend on the width, so a layout pass is enough.
    setNeedsLayout();
}
