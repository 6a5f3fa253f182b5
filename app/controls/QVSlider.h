#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/widgets/Control.h"
#include "platform/ui/widgets/Label.h"

// The slider's own control events, in the application's range: they bracket every change the
// user makes.
enum QVSliderControlEvents : std::uint32_t {
    QVControlEventValueChangeBegan = 0x01000000u,
    QVControlEventValueChangeEnded = 0x02000000u,
};

// The settings menu's horizontal slider: a thin three-coloured track with a narrow bar as thumb,
// an optional row of captions under the track spread evenly from edge to edge, and an optional
// selected-value caption above it. It works continuously or over `discreteValues` evenly spaced
// values (both ends included). The user drags the thumb (a touch must start within the 44-point
// square around it), taps a caption, or taps the 44-point band around the track. Every
// interaction is bracketed by the began and ended events; value changes set by code send none.
//
// A slider whose range is empty (minimum equal to maximum) keeps its value at the minimum and its
// thumb at the left end; a single caption stands for the minimum.
class QVSlider : public pf::Control, public pf::GestureRecognizerDelegate {
public:
    static constexpr double kThumbWidth = 2;
    static constexpr double kThumbHeight = 14;
    static constexpr double kTouchSide = 44;
    static constexpr double kTrackHeight = 5;
    static constexpr double kTrackTop = 32;
    static constexpr double kTrackTopWithSelectedCaption = 61;
    static constexpr double kHeight = 95;
    static constexpr double kHeightWithSelectedCaption = 123;
    static constexpr double kCaptionHitOutset = 10;
    static constexpr double kValueAnimationDuration = 0.25;

    static std::shared_ptr<QVSlider> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSlider(const pf::Rect& frame = pf::Rect::zero());

    double minimumValue() const { return minimumValue_; }
    void setMinimumValue(double minimumValue);
    double maximumValue() const { return maximumValue_; }
    void setMaximumValue(double maximumValue);
    double value() const { return value_; }
    void setValue(double value) { setValue(value, false); }
    void setValue(double value, bool animated);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    std::size_t discreteValues() const { return discreteValues_; }
    // 1 is rejected (an invalid-argument exception); 2 or more snap the value to the nearest step.
    void setDiscreteValues(std::size_t discreteValues);
    const std::vector<std::string>& captions() const { return captions_; }
    void setCaptions(std::vector<std::string> captions);
    const std::optional<pf::AttributedString>& selectedCaption() const { return selectedCaption_; }
    void setSelectedCaption(std::optional<pf::AttributedString> caption);
    bool hasSelectedCaption() const { return hasSelectedCaption_; }
    void setHasSelectedCaption(bool hasSelectedCaption);

    const pf::Color& thumbColor() const { return thumbColor_; }
    void setThumbColor(const pf::Color& color);
    const pf::Color& emptyColor() const { return emptyColor_; }
    void setEmptyColor(const pf::Color& color);
    const pf::Color& primaryColor() const { return primaryColor_; }
    void setPrimaryColor(const pf::Color& color);
    const pf::Color& secondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(const pf::Color& color);
    double primaryColorRatio() const { return primaryColorRatio_; }
    void setPrimaryColorRatio(double ratio);

    const std::shared_ptr<QVTransparentView>& emptyColorView() const { return emptyColorView_; }
    const std::shared_ptr<QVTransparentView>& primaryColorView() const { return primaryColorView_; }
    const std::shared_ptr<QVTransparentView>& secondaryColorView() const { return secondaryColorView_; }
    const std::shared_ptr<QVTransparentView>& thumbView() const { return thumbView_; }
    const std::shared_ptr<QVTransparentView>& captionsCenteringView() const { return captionsCenteringView_; }
    const std::vector<std::shared_ptr<pf::Label>>& captionViews() const { return captionViews_; }
    const std::shared_ptr<pf::Label>& selectedCaptionView() const { return selectedCaptionView_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

    // Value arithmetic.
    // The value normalised to 0…1 (0 for an empty range).
    double currentValue() const;
    // Requires 0 ≤ t ≤ 1.
    double valueForNormalizedValue(double t) const;
    // Requires two or more discrete values; the nearest step, halves away from the minimum.
    double valueRoundedToNearestDiscrete(double value) const;
    // The unsnapped value under a point of the slider (its x over the width, clamped).
    double valueForTouchLocation(pf::Point location) const;
    // Requires a caption at the index; captions stand for evenly spaced values from the minimum.
    double valueForCaptionWithIndex(std::size_t index) const;
    // The first caption whose frame, grown by 10 points, holds the point.
    std::optional<std::size_t> indexOfCaptionAtLocation(pf::Point location) const;
    // The full-width band, 44 points high, around the thumb's centre.
    pf::Rect sliderTouchRect() const;
    bool didValueChangeFrom(double oldValue, double newValue) const;

    // The thumb's centre as laid out (it follows the value at the next layout pass).
    pf::Point thumbCenter() const;
    double trackTop() const { return hasSelectedCaption_ ? kTrackTopWithSelectedCaption : kTrackTop; }

    pf::Size intrinsicContentSize() const override;
    void layoutSubviews() override;

    bool beginTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    bool continueTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    void endTrackingWithTouch(pf::Touch* touch, pf::Event* event) override;
    void cancelTrackingWithEvent(pf::Event* event) override;

    // A tap on the thumb is the drag's; the tap recogniser takes the others.
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) override;

    // The caption font's size on the main screen: 14 points on phones, 16 on tablets.
    static double captionFontSize();

private:
    void setUp();
    void updateThumbPositionConstraint();
    void updateRatioConstraint();
    void remakeConstraintsAccordingToSelectedCaption();
    // The selected caption as its label draws it: the parts of the text that carry no attributes
    // of their own take the label's font, colour and centring.
    std::optional<pf::AttributedString> selectedCaptionInLabelStyle() const;
    void endDrag();
    void didTap(pf::GestureRecognizer& recognizer);
    pf::Point thumbCenterForPosition(double position) const;

    double minimumValue_ = 0, maximumValue_ = 1, value_ = 0.5;
    bool continuous_ = true;
    std::size_t discreteValues_ = 0;
    std::vector<std::string> captions_;
    std::optional<pf::AttributedString> selectedCaption_;
    bool hasSelectedCaption_ = false;
    pf::Color thumbColor_, emptyColor_, primaryColor_, secondaryColor_;
    double primaryColorRatio_ = 1.0;
    // What the layout places: the thumb's normalised position and the primary segment's ratio,
    // committed by the update steps (the layout relations of the track).
    double thumbPosition_ = 0.5;
    double layoutRatio_ = 1.0;

    std::shared_ptr<QVTransparentView> emptyColorView_, primaryColorView_, secondaryColorView_, thumbView_;
    std::shared_ptr<QVTransparentView> captionsCenteringView_;
    std::vector<std::shared_ptr<pf::Label>> captionViews_;
    std::shared_ptr<pf::Label> selectedCaptionView_;
    std::shared_ptr<pf::TapGestureRecognizer> tapRecognizer_;
};
