/*
 * Shows a ring of fading spokes that turns in steps while active. The spokes are subviews of an
 * inner spinner view, and the repeating rotation is put on that view's layer, leaving the outer
 * view's transform to its user. The animating flag records what was asked for, separately from
 * whether the layer still has the animation, so the spin can be added again when the view returns
 * to a window. Layout places the spokes from the current bounds.
 */
#include "platform/ui/widgets/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/ui/animation/KeyframeAnimation.h"

namespace pf {

namespace {

Color defaultColor(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::Gray ? Color::grey(0.45) : Color::white();
}

}  // namespace

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::make(ActivityIndicatorViewStyle style) {
    return std::make_shared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect::make(0, 0, sideForStyle(style), sideForStyle(style))),
      style_(style),
      color_(defaultColor(style)),
      spinner_(View::make(Rect::make(0, 0, sideForStyle(style), sideForStyle(style)))) {
    setUserInteractionEnabled(false);
    spinner_->setUserInteractionEnabled(false);
    addSubview(spinner_);
    // Opacity falls evenly around the ring: the first spoke has 1.0, one halfway round 0.65, and
    // the last stays just above 0.3.
    for (int i = 0; i < Spokes; ++i) {
        auto spoke = View::make();
        // The leading spoke is the strongest; the others fade behind it.
        spoke->setAlpha(1.0 - 0.7 * i / Spokes);
        spokes_.push_back(spoke);
        spinner_->addSubview(spoke);
    }
    setColor(color_);
    // The indicator starts out stopped, so the hiding rule applies from the beginning.
    setHidden(hidesWhenStopped_);
    layoutSubviews();
}

double ActivityIndicatorView::sideForStyle(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    if (style == style_) return;
    style_ = style;
    // A colour set earlier is replaced by the new style's default, so a custom colour has to be
    // set after the style.
    setColor(defaultColor(style));
    logLayoutFailure(invalidateIntrinsicContentSize(), "an activity indicator's style changed");
    setNeedsLayout();
}

void ActivityIndicatorView::setColor(const Color& color) {
    color_ = color;
    for (auto& spoke : spokes_) spoke->setBackgroundColor(color);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While spinning, the new setting is just stored; stopAnimating applies it.
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::addSpin() {
    // A twelfth of a turn at a time: discrete steps, as the spokes stand still between them.
    auto spin = KeyframeAnimation::withKeyPath("transform.rotation.z");
    std::vector<Value> values;
    std::vector<double> times;
    // Includes the end point, giving one more entry than there are spokes and times from 0 to 1. A
    // quarter of the way through the angle is π/2; the last, 2π, looks the same as 0, so the
    // repeat shows no jump.
    for (int i = 0; i <= Spokes; ++i) {
        values.emplace_back(2 * std::numbers::pi * i / Spokes);
        times.push_back(double(i) / Spokes);
    }
    spin->setValues(values);
    spin->setKeyTimes(times);
    spin->setCalculationMode(KeyframeAnimation::CalculationMode::Discrete);
    spin->setDuration(TurnDuration);
    spin->setRepeatCount(INFINITY);
    // The fixed key lets stopAnimating remove the spin and didMoveToWindow test whether it is
    // still there.
    spinner_->layer()->addAnimation(*spin, AnimationKey);
}

void ActivityIndicatorView::startAnimating() {
    // Repeated calls leave a running spin alone instead of restarting it from the first step.
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    addSpin();
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    spinner_->layer()->removeAnimationForKey(AnimationKey);
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::didMoveToWindow() {
    // A spinner taken off the screen lost its animation; back on it, it spins on.
    if (animating_ && window() && !spinner_->layer()->animationForKey(AnimationKey)) addSpin();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    const double side = sideForStyle(style_);
    return {side, side};
}

Size ActivityIndicatorView::intrinsicContentSize() const {
    return sizeThatFits({});
}

void ActivityIndicatorView::layoutSubviews() {
    const Rect b = bounds();
    const double side = std::min(b.width(), b.height());
    // Keeps a layout that happens inside someone's animation block from making the spokes glide to
    // their places.
    View::performWithoutAnimation([&] {
        spinner_->setBounds(Rect::make(0, 0, side, side));
        spinner_->setCenter({b.midX(), b.midY()});
        // Each spoke: a rounded bar from a quarter of the radius outwards, turned to its place.
        const double length = side * 0.28, thickness = std::max(1.5, side * 0.09);
        for (int i = 0; i < Spokes; ++i) {
            auto& spoke = spokes_[std::size_t(i)];
            spoke->setTransform(AffineTransform::identity());
            spoke->setBounds(Rect::make(0, 0, thickness, length));
            spoke->layer()->setCornerRadius(thickness / 2);
            // For a side of 20 the length is 5.6 and `r` is 7.2, so the first spoke is centred at
            // (10, 2.8) and the one a quarter turn on at (17.2, 10). Its outer end touches the
            // edge of the square; turning it by the same angle points it away from the centre.
            const double angle = 2 * std::numbers::pi * i / Spokes;
            const double r = side / 2 - length / 2;
            spoke->setCenter({side / 2 + r * std::sin(angle), side / 2 - r * std::cos(angle)});
            spoke->setTransform(AffineTransform::makeRotation(angle));
        }
    });
}

}  // namespace pf
