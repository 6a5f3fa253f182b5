/*
 * Turns touches on a horizontal track into a clamped, optionally stepped value, and draws that
 * value as coloured segments around a thumb. Changes flow one way: a setter or touch changes
 * value_, an update step copies it in normalised form to thumbPosition_, and the next layout pass
 * places the views from that copy. Drags write the raw value while the finger moves and snap it in
 * endDrag; taps go through the animated setValue at once. Touch and tap handlers send control
 * events, while the setters send none. Instances must come from make, because the subviews exist
 * only after setUp.
 */
#include "app/controls/QVSlider.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/Touch.h"

// setUp runs after construction because it calls shared_from_this, which needs a shared_ptr that
// already owns the slider; inside the constructor it would throw.
std::shared_ptr<QVSlider> QVSlider::make(const pf::Rect& frame) {
    auto slider = std::make_shared<QVSlider>(frame);
    slider->setUp();
    return slider;
}

QVSlider::QVSlider(const pf::Rect& frame)
    : pf::Control(frame),
      thumbColor_(qv_quarvelMenuSliderThumbColor()),
      emptyColor_(qv_quarvelMenuSliderEmptyColor()),
      primaryColor_(qv_quarvelMenuSliderPrimaryColor()),
      secondaryColor_(qv_quarvelMenuSliderSecondaryColor()) {}

void QVSlider::setUp() {
    auto segment = [this](const pf::Color& color) {
        auto view = QVTransparentView::make();
        view->setBackgroundColor(color);
        addSubview(view);
        return view;
    };
    // Stacking order, bottom to top: empty, primary, secondary, thumb, captions.
    emptyColorView_ = segment(emptyColor_);
    primaryColorView_ = segment(primaryColor_);
    secondaryColorView_ = segment(secondaryColor_);
    thumbView_ = segment(thumbColor_);
    captionsCenteringView_ = QVTransparentView::make();
    addSubview(captionsCenteringView_);

    // The slider owns the recogniser, so its handler holds the slider weakly; a strong pointer
    // would close an ownership cycle and neither would be freed.
    std::weak_ptr<QVSlider> weak = std::static_pointer_cast<QVSlider>(shared_from_this());
    tapRecognizer_ = pf::TapGestureRecognizer::make([weak](pf::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->didTap(recognizer);
    });
    tapRecognizer_->setDelegate(std::static_pointer_cast<QVSlider>(shared_from_this()));
    addGestureRecognizer(tapRecognizer_);

    updateRatioConstraint();
    remakeConstraintsAccordingToSelectedCaption();
    updateThumbPositionConstraint();
}

// --- Value arithmetic

double QVSlider::currentValue() const {
    // The range test prevents a division by zero when minimum and maximum meet. With a range of 10
    // to 20 and a value of 15, the result is 0.5.
    const double range = maximumValue_ - minimumValue_;
    return range > 0 ? (value_ - minimumValue_) / range : 0;
}

double QVSlider::valueForNormalizedValue(double value) const {
    MVParameterAssert(value >= 0 && value <= 1);
    return minimumValue_ + (maximumValue_ - minimumValue_) * value;
}

double QVSlider::valueRoundedToNearestDiscrete(double value) const {
    MVParameterAssert(discreteValues_ > 1);
    const double range = maximumValue_ - minimumValue_;
    // An empty range has one position only.
    if (!(range > 0)) return minimumValue_;
    // N values have N - 1 gaps between them. For five values over 0 to 10 and an input of 6, t is
    // 0.6, t * steps is 2.4, k rounds to 2 and the result is 5.
    const double steps = static_cast<double>(discreteValues_ - 1);
    const double t = (value - minimumValue_) / range;
    const double k = std::round(t * steps);
    return minimumValue_ + range * k / steps;
}

double QVSlider::valueForTouchLocation(pf::Point location) const {
    // Before layout the width may be zero; the result is then the minimum instead of a division by
    // zero. Clamping also meets the 0 to 1 precondition of valueForNormalizedValue when the finger
    // is past an end.
    const double width = bounds().width();
    const double t = width > 0 ? std::clamp(location.x / width, 0.0, 1.0) : 0.0;
    return valueForNormalizedValue(t);
}

double QVSlider::valueForCaptionWithIndex(std::size_t index) const {
    MVParameterAssert(index < captionViews_.size());
    // A single caption stands for the minimum, where it is drawn.
    if (captionViews_.size() == 1) return minimumValue_;
    // The lone caption has been dealt with by now, so the divisor is at least 1. With three
    // captions over 0 to 1, index 1 gives 0.5.
    return valueForNormalizedValue(static_cast<double>(index) / static_cast<double>(captionViews_.size() - 1));
}

std::optional<std::size_t> QVSlider::indexOfCaptionAtLocation(pf::Point location) const {
    // A negative inset enlarges the frame. Where enlarged frames of neighbours overlap, the lower
    // index wins. The frames are those of the last layout pass.
    for (std::size_t i = 0; i < captionViews_.size(); ++i)
        if (captionViews_[i]->frame().insetBy(-kCaptionHitOutset, -kCaptionHitOutset).contains(location)) return i;
    return std::nullopt;
}

pf::Rect QVSlider::sliderTouchRect() const {
    // With no selected caption the thumb's centre lies at 32 + 2.5 = 34.5, so the band runs from
    // 12.5 to 56.5.
    const pf::Point c = thumbCenter();
    return pf::Rect::make(0, c.y - kTouchSide / 2, bounds().width(), kTouchSide);
}

// With steps, two raw values count as equal when they snap to the same one. With five values over
// 0 to 1, moving from 0.30 to 0.35 is no change, since both snap to 0.25.
bool QVSlider::didValueChangeFrom(double oldValue, double newValue) const {
    if (discreteValues_ == 0) return oldValue != newValue;
    return valueRoundedToNearestDiscrete(oldValue) != valueRoundedToNearestDiscrete(newValue);
}

// --- Setters

void QVSlider::setValue(double value, bool animated) {
    // Not a number is no value: the slider keeps its own. Infinities clamp to the ends.
    if (std::isnan(value)) return;
    value_ = std::clamp(value, minimumValue_, maximumValue_);
    // Snapping follows clamping, so the rounding sees a value within the range and its result
    // stays there.
    if (discreteValues_ > 1) value_ = valueRoundedToNearestDiscrete(value_);
    if (!animated) {
        updateThumbPositionConstraint();
        setNeedsLayout();
        return;
    }
    // Pending layout is settled first, outside the animation. Otherwise unrelated frame changes
    // would be animated together with the thumb's move.
    layoutIfNeeded();
    updateThumbPositionConstraint();
    std::weak_ptr<QVSlider> weak = std::static_pointer_cast<QVSlider>(shared_from_this());
    pf::View::animateWithDuration(kValueAnimationDuration, [weak] {
        if (auto self = weak.lock()) {
            // The frames must change inside the block to be animated, so layout is forced here
            // rather than left to a later pass.
            self->setNeedsLayout();
            self->layoutIfNeeded();
        }
    });
}

void QVSlider::setMinimumValue(double minimumValue) {
    if (std::isnan(minimumValue)) return;
    minimumValue_ = minimumValue;
    // The maximum is pushed up before the clamp, because std::clamp is undefined when its lower
    // bound exceeds the upper. Setting a minimum of 5 on a range of 0 to 1 makes both ends and the
    // value 5.
    maximumValue_ = std::max(maximumValue_, minimumValue);
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
}

void QVSlider::setMaximumValue(double maximumValue) {
    if (std::isnan(maximumValue)) return;
    maximumValue_ = maximumValue;
    // The mirror case: a maximum below the minimum pulls the minimum down before the clamp. On a
    // range of 0 to 1, a maximum of -2 makes all three -2.
    minimumValue_ = std::min(minimumValue_, maximumValue);
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
}

void QVSlider::setDiscreteValues(std::size_t discreteValues) {
    MVParameterAssert(discreteValues != 1);
    discreteValues_ = discreteValues;
    // Zero means a continuous slider and leaves the value as it is. Otherwise setValue stores the
    // snapped value and moves the thumb with it.
    if (discreteValues_ >= 2) setValue(valueRoundedToNearestDiscrete(value_));
}

void QVSlider::setCaptions(std::vector<std::string> captions) {
    std::vector<std::shared_ptr<pf::Label>> labels;
    const pf::Font font = qv_quarvelMenuLightFontWithSize(captionFontSize());
    for (const auto& text : captions) {
        auto label = pf::Label::make();
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setTextColor(qv_quarvelMenuSliderCaptionsColor());
        label->setFont(font);
        label->setBackgroundColor(pf::Color::clear());
        label->setText(text);
        labels.push_back(label);
    }
    // Labels and strings are replaced together, so an index means the same caption in
    // captionViews_ and captions_. An empty list simply removes the row.
    for (const auto& old : captionViews_) old->removeFromSuperview();
    captionViews_ = std::move(labels);
    captions_ = std::move(captions);
    for (const auto& label : captionViews_) addSubview(label);
    setNeedsLayout();
    if (pf::Status s = invalidateIntrinsicContentSize(); !s)
        MVLogError("Slider size: %s", s.error().description().c_str());
}

void QVSlider::setSelectedCaption(std::optional<pf::AttributedString> caption) {
    selectedCaption_ = std::move(caption);
    if (selectedCaptionView_) {
        // Only the label gets the restyled copy; selectedCaption_ keeps the string as it was
        // given, and the getter returns that.
        selectedCaptionView_->setAttributedText(selectedCaptionInLabelStyle());
        setNeedsLayout();
    }
}

std::optional<pf::AttributedString> QVSlider::selectedCaptionInLabelStyle() const {
    if (!selectedCaption_ || !selectedCaptionView_) return selectedCaption_;
    // Captions come as plain text in an attributed string (default attributes throughout): drawn
    // as they stand they would be black on the menu's dark background.
    const pf::TextAttributes plain;
    pf::TextAttributes styled;
    styled.font = selectedCaptionView_->font();
    styled.color = selectedCaptionView_->textColor();
    styled.paragraphStyle.alignment = selectedCaptionView_->textAlignment();
    pf::AttributedString shown = *selectedCaption_;
    // The loop reads the runs of the stored string and edits the copy, so restyling cannot disturb
    // the iteration. Attributes are compared as a whole: a run that sets just a colour is not
    // plain and keeps its own font too.
    for (const auto& run : selectedCaption_->runs())
        if (run.attributes == plain) shown.setAttributes(run.start, run.length, styled);
    return shown;
}

void QVSlider::setHasSelectedCaption(bool hasSelectedCaption) {
    if (hasSelectedCaption == hasSelectedCaption_) return;
    // The flag changes first because the intrinsic height (95 or 123), trackTop (32 or 61) and the
    // creation or removal of the label below are all derived from it.
    hasSelectedCaption_ = hasSelectedCaption;
    if (pf::Status s = invalidateIntrinsicContentSize(); !s)
        MVLogError("Slider size: %s", s.error().description().c_str());
    remakeConstraintsAccordingToSelectedCaption();
}

void QVSlider::setThumbColor(const pf::Color& color) {
    thumbColor_ = color;
    thumbView_->setBackgroundColor(color);
}

void QVSlider::setEmptyColor(const pf::Color& color) {
    emptyColor_ = color;
    emptyColorView_->setBackgroundColor(color);
}

void QVSlider::setPrimaryColor(const pf::Color& color) {
    primaryColor_ = color;
    primaryColorView_->setBackgroundColor(color);
}

void QVSlider::setSecondaryColor(const pf::Color& color) {
    secondaryColor_ = color;
    secondaryColorView_->setBackgroundColor(color);
}

void QVSlider::setPrimaryColorRatio(double ratio) {
    // The ratio is stored unchecked; layoutSubviews limits the segment to the part of the track
    // left of the thumb.
    primaryColorRatio_ = ratio;
    updateRatioConstraint();
    setNeedsLayout();
}

// --- Layout

double QVSlider::captionFontSize() {
    return qv_floatForHeight(*pf::Screen::mainScreen(),
                             qv_heightTable({{736, pf::Value(14.0)}, {1024, pf::Value(16.0)}}));
}

void QVSlider::updateThumbPositionConstraint() {
    // An empty range leaves the thumb where it is.
    if (maximumValue_ == minimumValue_) return;
    // Layout reads this copy, not value_, so a new value shows only after this step and a layout
    // pass.
    thumbPosition_ = currentValue();
}

void QVSlider::updateRatioConstraint() {
    layoutRatio_ = primaryColorRatio_;
}

void QVSlider::remakeConstraintsAccordingToSelectedCaption() {
    setNeedsLayout();
    // The flag is compared with the label's existence, so a repeated call neither adds a second
    // label nor removes one twice.
    if (hasSelectedCaption_ && !selectedCaptionView_) {
        selectedCaptionView_ = pf::Label::make();
        selectedCaptionView_->setTextAlignment(pf::TextAlignment::Center);
        selectedCaptionView_->setTextColor(qv_quarvelMenuSliderCaptionsColor());
        selectedCaptionView_->setFont(qv_quarvelMenuLightFontWithSize(16));
        selectedCaptionView_->setBackgroundColor(pf::Color::clear());
        addSubview(selectedCaptionView_);
    } else if (!hasSelectedCaption_ && selectedCaptionView_) {
        selectedCaptionView_->removeFromSuperview();
        selectedCaptionView_.reset();
    }
}

pf::Size QVSlider::intrinsicContentSize() const {
    // Only the height is fixed; the width has to come from the surrounding layout.
    return {pf::NoIntrinsicMetric, hasSelectedCaption_ ? kHeightWithSelectedCaption : kHeight};
}

pf::Point QVSlider::thumbCenterForPosition(double position) const {
    return {bounds().width() * position, trackTop() + kTrackHeight / 2};
}

pf::Point QVSlider::thumbCenter() const {
    return thumbView_->center();
}

// The segments meet without overlapping. At width 200, thumb position 0.5 and ratio 0.3, thumbX is
// 100 and primaryEnd is min(60, 100) = 60: primary covers 0 to 60, secondary 60 to 100, empty 100
// to 200. With ratio 1 primary reaches the thumb and secondary has no width.
void QVSlider::layoutSubviews() {
    const double width = bounds().width(), height = bounds().height();
    const double top = trackTop();
    const double thumbX = thumbCenterForPosition(thumbPosition_).x;
    emptyColorView_->setFrame(pf::Rect::make(thumbX, top, std::max(0.0, width - thumbX), kTrackHeight));
    // The fill ends at the thumb: the primary colour takes the ratio's share of the track, and no
    // more than the part left of the thumb (drawn above the empty segment, a primary segment of
    // the ratio's width filled the whole track, the default ratio 1 whatever the value).
    const double primaryEnd = std::clamp(std::min(layoutRatio_ * width, thumbX), 0.0, std::max(0.0, width));
    primaryColorView_->setFrame(pf::Rect::make(0, top, primaryEnd, kTrackHeight));
    // Left of the primary segment's end the secondary segment has nothing to show.
    secondaryColorView_->setFrame(pf::Rect::make(primaryEnd, top, std::max(0.0, thumbX - primaryEnd), kTrackHeight));
    thumbView_->setFrame(
        pf::Rect::make(thumbX - kThumbWidth / 2, top + kTrackHeight / 2 - kThumbHeight / 2, kThumbWidth, kThumbHeight));

    const double captionsTop = top + kTrackHeight;
    captionsCenteringView_->setFrame(pf::Rect::make(0, captionsTop, width, std::max(0.0, height - captionsTop)));
    const double captionsCenterY = captionsTop + std::max(0.0, height - captionsTop) / 2;
    const std::size_t count = captionViews_.size();
    // The outer captions sit flush with the edges and the inner ones are centred on their value's
    // position. At width 200, the second of three captions, 40 wide, starts at 200 * 1 / 2 - 20 =
    // 80. A lone caption takes the first branch, so count - 1 is never a zero divisor.
    for (std::size_t i = 0; i < count; ++i) {
        const auto& label = captionViews_[i];
        const pf::Size size = label->intrinsicContentSize();
        double x;
        if (i == 0)
            x = 0;
        else if (i == count - 1)
            x = width - size.width;
        else
            x = width * static_cast<double>(i) / static_cast<double>(count - 1) - size.width / 2;
        label->setFrame(pf::Rect::make(x, captionsCenterY - size.height / 2, size.width, size.height));
    }
    if (selectedCaptionView_) {
        const pf::Size size = selectedCaptionView_->intrinsicContentSize();
        selectedCaptionView_->setFrame(
            pf::Rect::make(width / 2 - size.width / 2, top / 2 - size.height / 2, size.width, size.height));
    }
}

// --- Touches

bool QVSlider::beginTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    const pf::Point location = touch.locationInView(this);
    const pf::Rect b = bounds();
    const pf::Point thumb = thumbCenter();
    const double half = kTouchSide / 2;
    // The square is kept inside the slider so that its full width stays reachable at the ends:
    // with the thumb at 0, x becomes 22 and the square spans 0 to 44. A slider no wider than the
    // square uses its middle, since the clamp's bounds would otherwise cross.
    const double x = b.width() > kTouchSide ? std::clamp(thumb.x, half, b.width() - half) : b.width() / 2;
    const double y = std::clamp(thumb.y, 0.0, std::max(0.0, b.height()));
    if (!pf::Rect::make(x - half, y - half, kTouchSide, kTouchSide).contains(location)) return false;
    sendActionsForControlEvents(QVControlEventValueChangeBegan);
    return true;
}

bool QVSlider::continueTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    const pf::Point location = touch.locationInView(this);
    // The finger may stray 22 points past either end, where the value stays clamped, but must keep
    // within the slider's height. Leaving this zone finishes the drag with the value reached.
    const pf::Rect zone = bounds().insetBy(-kTouchSide / 2, 0);
    if (!zone.contains(location)) {
        endDrag();
        return false;
    }
    const double oldValue = value_;
    // The raw value is stored without snapping, so the thumb follows the finger smoothly between
    // steps; endDrag does the snapping.
    value_ = valueForTouchLocation(location);
    updateThumbPositionConstraint();
    setNeedsLayout();
    // The event marks a step crossed, yet value() is still raw at that moment. With five values
    // over 0 to 1, a move from 0.36 to 0.38 sends it, and handlers read 0.38, not 0.5.
    if (continuous_ && didValueChangeFrom(oldValue, value_)) sendActionsForControlEvents(pf::ControlEventValueChanged);
    return true;
}

void QVSlider::endTrackingWithTouch(pf::Touch*, pf::Event*) {
    endDrag();
}

void QVSlider::cancelTrackingWithEvent(pf::Event*) {
    endDrag();
}

void QVSlider::endDrag() {
    // Setting the value to itself snaps the raw drag value and animates the thumb to its step. The
    // changed event follows even if nothing moved or continuous_ is false, so listeners receive
    // the final value. A cancelled drag ends here too and keeps its value.
    setValue(value_, true);
    sendActionsForControlEvents(pf::ControlEventValueChanged);
    sendActionsForControlEvents(QVControlEventValueChangeEnded);
}

bool QVSlider::gestureRecognizerShouldBegin(pf::GestureRecognizer&) {
    return !isTracking();
}

void QVSlider::didTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::GestureRecognizerState::Ended) return;
    const pf::Point location = recognizer.locationInView(this);
    double newValue;
    // Captions are tried first because their enlarged frames can reach into the band. A hit gives
    // the caption's exact value, not the one under the finger: the first caption gives the minimum
    // wherever it is touched.
    if (auto index = indexOfCaptionAtLocation(location))
        newValue = valueForCaptionWithIndex(*index);
    else if (sliderTouchRect().contains(location))
        newValue = valueForTouchLocation(location);
    else
        return;
    // The value is stored before the three events go out, so their handlers already read the new
    // one, even while the thumb is still moving.
    setValue(newValue, true);
    sendActionsForControlEvents(QVControlEventValueChangeBegan);
    sendActionsForControlEvents(pf::ControlEventValueChanged);
    sendActionsForControlEvents(QVControlEventValueChangeEnded);
}
