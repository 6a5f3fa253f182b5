/*
 * Shows a value between 0 and 1 as a bar or marker by resizing one marker view over an optional
 * background image. Setters store their input and ask for layout; layoutSubviews then picks the
 * frame calculation for the current style. Colour and image calls pass straight to the two
 * subviews, which setup creates in the constructor.
 */
#include "app/feature/views/QVSliderIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/feature/views/QVSliderIndicatorMarkerView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVSliderIndicatorView> QVSliderIndicatorView::make(const pf::Rect& frame) {
    return std::make_shared<QVSliderIndicatorView>(frame);
}

QVSliderIndicatorView::QVSliderIndicatorView(const pf::Rect& frame) : pf::View(frame) {
    setup();
}

void QVSliderIndicatorView::setup() {
    pf::Rect full = bounds();
    backgroundImageView_ = std::make_shared<pf::ImageView>(full);
    backgroundImageView_->setContentMode(pf::ContentMode::ScaleToFill);
    backgroundImageView_->setHidden(true);
    backgroundImageView_->setOpaque(false);
    backgroundImageView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    addSubview(backgroundImageView_);

    indicatorView_ = QVSliderIndicatorMarkerView::make();
    indicatorView_->setBackgroundColor(pf::Color::rgba(0, 0, 0, 0));
    indicatorView_->setBorderColor(qv_sliderIndicatorBorderColor());
    indicatorView_->setBorderWidth(0);
    indicatorView_->setOpaque(false);
    // The marker must lie above the image, or a stretched background would cover it.
    insertSubviewAbove(indicatorView_, backgroundImageView_.get());
}

void QVSliderIndicatorView::layoutSubviews() {
    updateIndicatorViewFrame();
}

void QVSliderIndicatorView::updateIndicatorViewFrame() {
    switch (indicatorStyle_) {
        case QVSliderIndicatorStyleLeftToRight:
            indicatorView_->setFrame(frameForLeftToRightIndicatorStyle());
            break;
        case QVSliderIndicatorStyleCenterToEdges:
            indicatorView_->setFrame(frameForCenterToEdgesIndicatorStyle());
            break;
        case QVSliderIndicatorStyleMarker:
            indicatorView_->setFrame(frameForMarkerIndicatorStyle());
            break;
        // The style is held as a plain integer and stored unchecked, so an unknown number is
        // noticed here, at layout.
        default:
            MVAssert(false, "Invalid indicator style");
    }
}

pf::Rect QVSliderIndicatorView::frameForLeftToRightIndicatorStyle() const {
    const pf::Rect b = bounds();
    return pf::Rect::make(0, 0, b.size.width * value_, b.size.height);
}

pf::Rect QVSliderIndicatorView::frameForCenterToEdgesIndicatorStyle() const {
    const pf::Rect b = bounds();
    const double W = b.size.width;
    // The bar starts as a 2-unit strip around the centre and keeps that strip as it grows. With W
    // = 100, a value of 0.5 gives 49 to 51, 0.75 gives a width of 26.5 from 49 to 75.5, and 0.25
    // gives 24.5 to 51. At 0 and 1 it reaches the edge exactly.
    const double w = (W - 2) * std::abs(0.5 - value_) + 2;
    const double x = value_ > 0.5 ? W / 2 - 1 : W / 2 + 1 - w;
    return pf::Rect::make(x, 0, w, b.size.height);
}

pf::Rect QVSliderIndicatorView::frameForMarkerIndicatorStyle() const {
    const pf::Rect b = bounds();
    // The travel is the width less the marker, so the marker stays inside at both ends. In a bar
    // 127 wide, 0.5 puts it at 50 and 1 at 100, ending at 127.
    return pf::Rect::make(value_ * (b.size.width - MarkerWidth), 0, MarkerWidth, b.size.height);
}

void QVSliderIndicatorView::setIndicatorStyle(std::uint64_t style) {
    if (style == indicatorStyle_) return;
    indicatorStyle_ = style;
    indicatorView_->setBorderWidth(style == QVSliderIndicatorStyleMarker ? 1 : 0);
    setNeedsLayout();
}

pf::Color QVSliderIndicatorView::indicatorColor() const {
    return indicatorView_->markerColor();
}

void QVSliderIndicatorView::setIndicatorColor(const pf::Color& color) {
    indicatorView_->setMarkerColor(color);
}

std::shared_ptr<pf::Image> QVSliderIndicatorView::backgroundImage() const {
    return backgroundImageView_->image();
}

void QVSliderIndicatorView::setBackgroundImage(std::shared_ptr<pf::Image> image) {
    // Tested before the image is moved away on the next line.
    backgroundImageView_->setHidden(image == nullptr);
    backgroundImageView_->setImage(std::move(image));
}

void QVSliderIndicatorView::setValue(double value) {
    value_ = std::clamp(value, 0.0, 1.0);
    setNeedsLayout();
}
