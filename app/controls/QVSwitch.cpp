/*
 * Keeps an on/off state and shows it through the position and colour of a thumb and the colour of
 * its outline. Code changes the state through setOn, touches through
 * endTrackingWithTouchAtLocation; both set on_ first and then run an update step, which reads it
 * for the colour and copies it to thumbAtRight_ for layout. The touch overrides merely convert a
 * touch to a point and pass it to the AtLocation methods. Only the touch path sends an event.
 */
#include "app/controls/QVSwitch.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/input/Touch.h"

namespace {
// The thumb's centre lies half the switch's height in from the outline's end.
constexpr double kQVSwitchThumbInset = QVSwitch::kHeight / 2;
}  // namespace

// The subviews are made in setUp, not in the constructor, so a switch has to be created here
// before its setters or layout are used.
std::shared_ptr<QVSwitch> QVSwitch::make(const pf::Rect& frame) {
    auto control = std::make_shared<QVSwitch>(frame);
    control->setUp();
    return control;
}

QVSwitch::QVSwitch(const pf::Rect& frame)
    : pf::Control(frame), onColor_(qv_quarvelMenuSwitchOnColor()), offColor_(qv_quarvelMenuSwitchOffColor()) {}

void QVSwitch::setUp() {
    boundaryView_ = QVTransparentView::make(pf::Rect::make(0, 0, kWidth, kHeight));
    boundaryView_->setBackgroundColor(pf::Color::clear());
    boundaryView_->layer()->setBorderColor(offColor_);
    boundaryView_->layer()->setBorderWidth(1);
    // A radius of half the height, 12.5, turns both ends into semicircles; the thumb's radius
    // below makes it a full circle in the same way.
    boundaryView_->layer()->setCornerRadius(kHeight / 2);
    addSubview(boundaryView_);

    thumbView_ = QVTransparentView::make(pf::Rect::make(0, 0, kThumbSide, kThumbSide));
    thumbView_->setBackgroundColor(offColor_);
    thumbView_->layer()->setCornerRadius(kThumbSide / 2);
    addSubview(thumbView_);
    updateThumbViewPositionConstraints();

    // Required priorities in both directions ask layout neither to stretch the switch beyond its
    // intrinsic 46 by 25 nor to squeeze it. A failure is logged and the switch stays usable.
    for (auto axis : {pf::LayoutAxis::Horizontal, pf::LayoutAxis::Vertical}) {
        if (pf::Status s = setContentHuggingPriority(pf::LayoutPriorityRequired, axis); !s)
            MVLogError("Switch hugging: %s", s.error().description().c_str());
        if (pf::Status s = setContentCompressionResistancePriority(pf::LayoutPriorityRequired, axis); !s)
            MVLogError("Switch compression resistance: %s", s.error().description().c_str());
    }
    setNeedsLayout();
}

void QVSwitch::setOn(bool on, bool animated) {
    // Setting the present state again starts no animation and redraws nothing.
    if (on == on_) return;
    on_ = on;
    if (animated)
        updateSwitchWithAnimationDuration(kToggleAnimationDuration, {});
    else
        updateSwitchWithoutAnimation();
}

void QVSwitch::setOnColor(const pf::Color& color) {
    onColor_ = color;
    // The redraw picks the colour for the present state, so a new on colour shows at once only
    // while the switch is on.
    updateSwitchWithoutAnimation();
}

void QVSwitch::setOffColor(const pf::Color& color) {
    offColor_ = color;
    updateSwitchWithoutAnimation();
}

void QVSwitch::updateThumbViewPositionConstraints() {
    thumbAtRight_ = on_;
}

void QVSwitch::layoutSubviews() {
    const pf::Rect b = bounds();
    const pf::Point center{b.minX() + b.width() / 2, b.minY() + b.height() / 2};
    // The outline keeps its size and is centred in whatever bounds it gets. In bounds of 100 by 45
    // it spans 27 to 73 across; the thumb's centre is at 39.5 when off and 60.5 when on, leaving a
    // gap of 3 points around the thumb at its end.
    boundaryView_->setFrame(pf::Rect::make(center.x - kWidth / 2, center.y - kHeight / 2, kWidth, kHeight));
    const pf::Rect outline = boundaryView_->frame();
    const double x = thumbAtRight_ ? outline.maxX() - kQVSwitchThumbInset : outline.minX() + kQVSwitchThumbInset;
    thumbView_->setFrame(pf::Rect::make(x - kThumbSide / 2, outline.midY() - kThumbSide / 2, kThumbSide, kThumbSide));
}

void QVSwitch::updateSwitchWithoutAnimation() {
    updateThumbViewPositionConstraints();
    thumbView_->setBackgroundColor(currentColor());
    boundaryView_->layer()->setBorderColor(currentColor());
    setNeedsLayout();
}

void QVSwitch::updateSwitchWithAnimationDuration(double duration, pf::View::Completion completion) {
    // Earlier layout changes are settled before the thumb's side switches, so that the animation
    // covers just this toggle.
    layoutIfNeeded();
    updateThumbViewPositionConstraints();
    std::weak_ptr<QVSwitch> weak = std::static_pointer_cast<QVSwitch>(shared_from_this());
    pf::View::animateWithDuration(
        duration,
        [weak, duration] {
            auto self = weak.lock();
            if (!self) return;
            self->setBoundaryViewBorderColor(self->currentColor(), duration);
            self->thumbView_->setBackgroundColor(self->currentColor());
            self->setNeedsLayout();
            self->layoutIfNeeded();
        },
        std::move(completion));
}

void QVSwitch::setBoundaryViewBorderColor(const pf::Color& color, double duration) {
    MVParameterAssert(duration >= 0);
    auto& layer = *boundaryView_->layer();
    auto animation = pf::BasicAnimation::withKeyPath("borderColor");
    // Starting from the presentation layer's colour, not the layer's own, lets a toggle made
    // during a running animation continue from the colour on screen.
    animation->setFromValue(pf::Value::fromStruct(layer.presentationLayer()->borderColor()));
    animation->setToValue(pf::Value::fromStruct(color));
    animation->setDuration(duration);
    layer.addAnimation(*animation, "color");
    // The layer's own colour takes the target too, so the outline still has it once the animation
    // is over.
    layer.setBorderColor(color);
}

bool QVSwitch::beginTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    return beginTrackingWithTouchAtLocation(touch.locationInView(this));
}

bool QVSwitch::continueTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    return continueTrackingWithTouchAtLocation(touch.locationInView(this));
}

void QVSwitch::endTrackingWithTouch(pf::Touch* touch, pf::Event*) {
    // The end handler ignores the point, so a null touch toggles the switch like any other.
    endTrackingWithTouchAtLocation(touch ? touch->locationInView(this) : pf::Point{0, 0});
}

void QVSwitch::cancelTrackingWithEvent(pf::Event*) {
    // cancelTracking does nothing, so a cancelled touch leaves the state as it was and sends no
    // event.
    cancelTracking();
}

bool QVSwitch::beginTrackingWithTouchAtLocation(pf::Point location) {
    return pointInside(location, nullptr);
}

bool QVSwitch::continueTrackingWithTouchAtLocation(pf::Point location) {
    if (pointInside(location, nullptr)) return true;
    // Sliding off counts as lifting the finger: the switch toggles here, and returning false
    // refuses further tracking.
    endTrackingWithTouchAtLocation(location);
    return false;
}

void QVSwitch::endTrackingWithTouchAtLocation(pf::Point) {
    // The state flips before the event is sent, so handlers read the new value from isOn() while
    // the animation may still be running.
    on_ = !on_;
    updateSwitchWithAnimationDuration(kToggleAnimationDuration, {});
    sendActionsForControlEvents(pf::ControlEventValueChanged);
}
