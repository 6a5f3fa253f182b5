#pragma once

#include <functional>
#include <memory>

#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Color.h"
#include "platform/ui/widgets/Control.h"

// The settings menu's on/off switch: a thin rounded outline of 46 × 25 points with a round thumb
// inside, at the left end when off and at the right end when on, both in the on or the off
// colour. A touch that begins on the switch toggles it once, with a short animation and a
// value-changed event: when it lifts, or as soon as it slides off the switch. Changes made by code
// send no event.
class QVSwitch : public pf::Control {
public:
    static constexpr double kWidth = 46;
    static constexpr double kHeight = 25;
    static constexpr double kThumbSide = 19;
    static constexpr double kToggleAnimationDuration = 0.25;

    static std::shared_ptr<QVSwitch> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSwitch(const pf::Rect& frame = pf::Rect::zero());

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    const pf::Color& onColor() const { return onColor_; }
    void setOnColor(const pf::Color& color);
    const pf::Color& offColor() const { return offColor_; }
    void setOffColor(const pf::Color& color);
    const pf::Color& currentColor() const { return on_ ? onColor_ : offColor_; }

    const std::shared_ptr<QVTransparentView>& boundaryView() const { return boundaryView_; }
    const std::shared_ptr<QVTransparentView>& thumbView() const { return thumbView_; }

    pf::Size intrinsicContentSize() const override { return {kWidth, kHeight}; }
    void layoutSubviews() override;

    bool beginTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    bool continueTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    void endTrackingWithTouch(pf::Touch* touch, pf::Event* event) override;
    void cancelTrackingWithEvent(pf::Event* event) override;

    bool beginTrackingWithTouchAtLocation(pf::Point location);
    bool continueTrackingWithTouchAtLocation(pf::Point location);
    void endTrackingWithTouchAtLocation(pf::Point location);
    void cancelTracking() {}

    void updateSwitchWithoutAnimation();
    void updateSwitchWithAnimationDuration(double duration, pf::View::Completion completion);
    // Animates the outline's border colour, which view animations leave alone, over the duration
    // (which must not be negative).
    void setBoundaryViewBorderColor(const pf::Color& color, double duration);

private:
    void setUp();
    void updateThumbViewPositionConstraints();

    bool on_ = false;
    pf::Color onColor_, offColor_;
    std::shared_ptr<QVTransparentView> boundaryView_, thumbView_;
    // The thumb's centre relative to the outline's left (off) or right (on) edge.
    bool thumbAtRight_ = false;
};
