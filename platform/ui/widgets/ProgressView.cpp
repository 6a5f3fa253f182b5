/*
 * Shows progress as a subview laid over the view's own background, which serves as the track. Both
 * setProgress and layoutSubviews take the fill's frame from fillFrame, so a new value and a new
 * size lead to the same geometry; only a new value can animate.
 */
#include "platform/ui/widgets/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace pf {

std::shared_ptr<ProgressView> ProgressView::make(ProgressViewStyle style, const Rect& frame) {
    return std::make_shared<ProgressView>(style, frame);
}

ProgressView::ProgressView(ProgressViewStyle style, const Rect& frame)
    : View(frame),
      style_(style),
      progressTint_(Color::rgba(0, 0.478, 1)),
      trackTint_(style == ProgressViewStyle::Bar ? Color::clear() : Color::rgba(0.89, 0.89, 0.91)),
      fill_(View::make()) {
    setUserInteractionEnabled(false);
    setClipsToBounds(true);
    setBackgroundColor(trackTint_);
    fill_->setBackgroundColor(progressTint_);
    addSubview(fill_);
    // Gives the fill its frame and both layers their corners at once, without waiting for a layout
    // pass.
    layoutSubviews();
}

void ProgressView::setProgress(double progress, bool animated) {
    // std::clamp would let a NaN through, as its comparisons with one are all false.
    if (std::isnan(progress)) progress = 0;
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == progress_) return;
    progress_ = progress;
    const Rect target = fillFrame();
    if (animated) {
        View::animateWithDuration(AnimationDuration, 0, ViewAnimationOptionCurveEaseOut,
                                  [&] { fill_->setFrame(target); }, {});
    } else {
        View::performWithoutAnimation([&] { fill_->setFrame(target); });
    }
}

void ProgressView::setProgressTintColor(const Color& color) {
    progressTint_ = color;
    fill_->setBackgroundColor(color);
}

void ProgressView::setTrackTintColor(const Color& color) {
    trackTint_ = color;
    setBackgroundColor(color);
}

Rect ProgressView::fillFrame() const {
    const Rect b = bounds();
    // A quarter of the way in bounds 200 wide fills 50.
    return Rect::make(0, 0, b.width() * progress_, b.height());
}

Size ProgressView::sizeThatFits(Size size) const {
    return {size.width, DefaultHeight};
}

Size ProgressView::intrinsicContentSize() const {
    return {NoIntrinsicMetric, DefaultHeight};
}

void ProgressView::layoutSubviews() {
    // Follows the height, so it is worked out again at each layout: half of it makes the ends
    // semicircles.
    const double radius = style_ == ProgressViewStyle::Bar ? 0 : bounds().height() / 2;
    layer()->setCornerRadius(radius);
    fill_->layer()->setCornerRadius(radius);
    View::performWithoutAnimation([&] { fill_->setFrame(fillFrame()); });
}

}  // namespace pf
