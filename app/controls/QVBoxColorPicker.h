#pragma once

#include <memory>
#include <optional>

#include "app/controls/QVColorPicker.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace pf {
class Layer;
}
class QVView;
class QVTransparentView;

// A two-dimensional box and a one-dimensional slider laid out in a content view, a ring marker on
// the box and a line marker on the slider (layers above both), and enlarged "tip" markers that
// float beside the finger while it drags. Touches choose the box or the slider and become unit
// positions: the box position has (0, 0) at its top-left corner, the slider position runs along
// the slider within its inset (half the marker's thickness), so that the whole marker stays on
// the slider. The picker knows nothing of colour; subclasses map the positions to colours and
// paint the box and slider.
//
// A touch-down sends the position change (when there is one) before ColorChangeBegan; moves send
// ColorChanged; lifting the finger or cancelCurrentColorChange sends ColorChangeEnded. Positions
// set while duringSetup is on (by code through the subclasses, by setup and layout) send nothing.
//
// Pickers are made by make()/create(), which run the setup once the object is complete, so that
// the overrides of subclasses take part in it.
class QVBoxColorPicker : public QVColorPicker, public pf::GestureRecognizerDelegate {
public:
    static constexpr double TipMarkerOffset = 65;
    static constexpr double SliderTouchMargin = 7.5;
    static constexpr double MarkerTouchMargin = 20;

    // Both views are required (parameter assertions on "boxView" and "sliderView").
    static std::shared_ptr<QVBoxColorPicker> make(const pf::Rect& frame, std::shared_ptr<pf::View> boxView,
                                                  std::shared_ptr<pf::View> sliderView);
    // Plain views as box and slider.
    static std::shared_ptr<QVBoxColorPicker> make(const pf::Rect& frame = pf::Rect::zero());

    QVBoxColorPicker(const pf::Rect& frame, std::shared_ptr<pf::View> boxView, std::shared_ptr<pf::View> sliderView);

    const std::shared_ptr<pf::View>& box() const { return box_; }
    const std::shared_ptr<pf::View>& slider() const { return slider_; }

    pf::Point boxPosition() const { return boxPosition_; }
    void setBoxPosition(pf::Point position) { setBoxPosition(position, false); }
    virtual void setBoxPosition(pf::Point position, bool animated);
    double sliderPosition() const { return sliderPosition_; }
    void setSliderPosition(double position) { setSliderPosition(position, false); }
    virtual void setSliderPosition(double position, bool animated);

    // Half the slider marker's thickness as a fraction of the slider's length.
    double sliderInset() const;
    double sliderValueFromPosition(double position) const;
    double sliderPositionFromValue(double value) const;

    // Box (0.5, 0.5), then slider 0.5.
    void resetPicker();
    // Ends a running change: ColorChangeEnded when a touch drives the picker, nothing otherwise.
    void cancelCurrentColorChange();

    const std::shared_ptr<QVView>& contentView();
    const std::shared_ptr<QVTransparentView>& sliderCenteringView();
    const std::shared_ptr<pf::Layer>& boxMarker() const { return boxMarker_; }
    const std::shared_ptr<pf::Layer>& sliderMarker() const { return sliderMarker_; }
    const std::shared_ptr<pf::Layer>& boxTipMarker() const { return boxTipMarker_; }
    const std::shared_ptr<pf::Layer>& sliderTipMarker() const { return sliderTipMarker_; }
    void setBoxMarker(std::shared_ptr<pf::Layer> layer);
    void setSliderMarker(std::shared_ptr<pf::Layer> layer);
    void setBoxTipMarker(std::shared_ptr<pf::Layer> layer);
    void setSliderTipMarker(std::shared_ptr<pf::Layer> layer);

    // The view the current touch drives: the box, the slider or none.
    const std::shared_ptr<pf::View>& target() const { return target_; }
    virtual void setTarget(std::shared_ptr<pf::View> target);
    bool duringSetup() const { return duringSetup_; }
    void setDuringSetup(bool duringSetup) { duringSetup_ = duringSetup; }

    // Marker appearance; each setter runs the whole setup of the picker again.
    double boxMarkerRadius() const { return boxMarkerRadius_; }
    void setBoxMarkerRadius(double value);
    double boxMarkerBorderWidth() const { return boxMarkerBorderWidth_; }
    void setBoxMarkerBorderWidth(double value);
    double boxMarkerBorderOpacity() const { return boxMarkerBorderOpacity_; }
    void setBoxMarkerBorderOpacity(double value);
    double sliderMarkerWidth() const { return sliderMarkerWidth_; }
    void setSliderMarkerWidth(double value);
    double sliderMarkerBorderWidth() const { return sliderMarkerBorderWidth_; }
    void setSliderMarkerBorderWidth(double value);
    double sliderMarkerBorderOpacity() const { return sliderMarkerBorderOpacity_; }
    void setSliderMarkerBorderOpacity(double value);

    // The hit area is the bounds inset by these.
    pf::EdgeInsets touchInsets() const { return touchInsets_; }
    void setTouchInsets(const pf::EdgeInsets& insets) { touchInsets_ = insets; }
    // The area the box tip marker stays inside (the picker itself when none).
    std::shared_ptr<pf::View> markerClampSpace() const { return markerClampSpace_.lock(); }
    void setMarkerClampSpace(const std::shared_ptr<pf::View>& space) { markerClampSpace_ = space; }

    // The background is the content view's; the picker itself stays transparent.
    void setBackgroundColor(std::optional<pf::Color> color) override;
    std::optional<pf::Color> pickerBackgroundColor() const;

    bool pointInside(pf::Point point, pf::Event* event) const override;
    // No recognizer that asks the picker starts from a touch on it.
    bool gestureRecognizerShouldBegin(pf::GestureRecognizer&) override { return false; }

    bool beginTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    bool continueTrackingWithTouch(pf::Touch& touch, pf::Event* event) override;
    void endTrackingWithTouch(pf::Touch* touch, pf::Event* event) override;

    void layoutSubviews() override;
    void updateConstraints() override;
    // A picker made outside a window takes the constraint sets of the window's traits on entering it.
    void didMoveToWindow() override;
    // Also forgets the constraint sets of box, centering view and slider; updateConstraints makes
    // them again.
    void setNeedsUpdateConstraints();

    // The setup steps, each of which may run again.
    void setup();
    void setDefaultProperties();
    void setupBoxColorPicker();
    void addSubviews();
    void setupBox();
    void setupSlider();
    void setupMarkers();
    void setupBoxMarkers();
    void setupSliderMarkers();
    void updateMarkersForCurrentPosition();

    // Tip markers.
    void showTipMarker(pf::Layer& layer);
    void hideTipMarker(pf::Layer& layer);
    void updateBoxMarkerTransformIfNecessary();
    pf::Rect clampRectForBoxTipMarkerWithOffset(pf::Point offset);
    pf::Point positionForBoxTipMarker();

    // Touch tracking in the content view's coordinates.
    std::shared_ptr<pf::View> targetForTouch(const pf::Touch& touch);
    std::shared_ptr<pf::View> targetForPoint(pf::Point pointInContentView);
    bool beginTrackingWithTouchInView(const std::shared_ptr<pf::View>& view, pf::Point location);
    bool continueTrackingWithTouchAt(pf::Point location);
    void endTracking();

protected:
    template <class Picker, class... Args>
    static std::shared_ptr<Picker> create(Args&&... args) {
        auto picker = std::make_shared<Picker>(std::forward<Args>(args)...);
        picker->setup();
        return picker;
    }
    bool isVerticallyCompact() const;
    static pf::AffineTransform tipMarkerTransform(pf::Point offset);
    void placeMarkerLayer(std::shared_ptr<pf::Layer>& slot, std::shared_ptr<pf::Layer> layer, bool tip);
    // Sets the position of the target from a point in it.
    void moveTarget(const pf::View& view, pf::Point location, bool animated);

private:
    std::shared_ptr<pf::View> box_;
    std::shared_ptr<pf::View> slider_;
    pf::Point boxPosition_{0, 0};
    double sliderPosition_ = 0;
    std::shared_ptr<QVView> contentView_;
    std::shared_ptr<QVTransparentView> sliderCenteringView_;
    std::shared_ptr<pf::Layer> boxMarker_, sliderMarker_, boxTipMarker_, sliderTipMarker_;
    std::shared_ptr<pf::View> target_;
    bool duringSetup_ = false;
    double boxMarkerRadius_ = 12;
    double boxMarkerBorderWidth_ = 2;
    double boxMarkerBorderOpacity_ = 0.3;
    double sliderMarkerWidth_ = 1.5;
    double sliderMarkerBorderWidth_ = 2;
    double sliderMarkerBorderOpacity_ = 0.3;
    pf::EdgeInsets touchInsets_;
    std::weak_ptr<pf::View> markerClampSpace_;
    bool forcePositionChange_ = false;
};
