/*
 * Lets a finger choose a point in a box and a place along a slider, each stored as a fraction of
 * its view and shown by a marker layer. The start of a touch settles whether the box or the slider
 * is the target, and later moves drive that target until tracking ends or is cancelled. Moves go
 * through the two position setters, which clamp the value, place the markers and send the change
 * event. Layout and the appearance setters build new markers and replay the stored positions
 * through the same setters with events held back.
 */
#include "app/controls/QVBoxColorPicker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/Touch.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/Transaction.h"

namespace {

// The slider marker is a line of this thickness, twice the slider's thickness long.
constexpr double kBoxPickerSliderMarkerThickness = 1.5;
// The box sits this far from the content view's top (left when vertically compact).
constexpr double kBoxPickerBoxMargin = 15;

// A coordinate over a length as a fraction; a view without extent puts every touch at its start.
double boxPickerFraction(double coordinate, double length) {
    // The fraction is not clamped here: a touch at 120 over a length of 100 gives 1.2, which the
    // position setters bring back to 1.
    return length > 0 ? coordinate / length : 0;
}

// Stops the view's frame from being turned into constraints that would compete with the anchors
// set in this file. A failure is logged and setup goes on.
void boxPickerDeactivate(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Colour picker layout: %s", s.error().description().c_str());
}

// Scoped transaction whose implicit animations run only when asked for.
class BoxPickerTransaction {
public:
    explicit BoxPickerTransaction(bool animated) {
        // The transaction must be open before its actions are switched off, or the setting would
        // land on whichever transaction was current.
        pf::Transaction::begin();
        pf::Transaction::setDisableActions(!animated);
    }
    ~BoxPickerTransaction() { pf::Transaction::commit(); }
    // A copy would commit a second time for a single begin.
    BoxPickerTransaction(const BoxPickerTransaction&) = delete;
    BoxPickerTransaction& operator=(const BoxPickerTransaction&) = delete;
};

}  // namespace

std::shared_ptr<QVBoxColorPicker> QVBoxColorPicker::make(const pf::Rect& frame, std::shared_ptr<pf::View> boxView,
                                                         std::shared_ptr<pf::View> sliderView) {
    MVParameterAssert(boxView);
    MVParameterAssert(sliderView);
    return create<QVBoxColorPicker>(frame, std::move(boxView), std::move(sliderView));
}

std::shared_ptr<QVBoxColorPicker> QVBoxColorPicker::make(const pf::Rect& frame) {
    return make(frame, pf::View::make(), pf::View::make());
}

QVBoxColorPicker::QVBoxColorPicker(const pf::Rect& frame, std::shared_ptr<pf::View> boxView,
                                   std::shared_ptr<pf::View> sliderView)
    : QVColorPicker(frame), box_(std::move(boxView)), slider_(std::move(sliderView)) {
    // The checks read the members because the parameters have been moved from and are null by now.
    MVParameterAssert(box_, "boxView");
    MVParameterAssert(slider_, "sliderView");
}

// ---- setup ---------------------------------------------------------------------------------------

void QVBoxColorPicker::setup() {
    // The order matters: the markers are built from the default sizes, and the reset then moves
    // markers that exist.
    setDefaultProperties();
    setupBoxColorPicker();
    resetPicker();
}

void QVBoxColorPicker::setDefaultProperties() {
    // Set ahead of the markers, which copy this scale into their own contents scale.
    pf::View::setContentScaleFactor(pf::Screen::mainScreen()->nativeScale());
    boxMarkerRadius_ = 12;
    boxMarkerBorderWidth_ = 2;
    boxMarkerBorderOpacity_ = 0.3;
    sliderMarkerWidth_ = 1.5;
    sliderMarkerBorderWidth_ = 2;
    sliderMarkerBorderOpacity_ = 0.3;
}

const std::shared_ptr<QVView>& QVBoxColorPicker::contentView() {
    // Created on first use, so a background colour can be set before setup has run.
    if (!contentView_) contentView_ = QVView::make(pf::Rect::zero());
    return contentView_;
}

const std::shared_ptr<QVTransparentView>& QVBoxColorPicker::sliderCenteringView() {
    if (!sliderCenteringView_) sliderCenteringView_ = QVTransparentView::make(pf::Rect::zero());
    return sliderCenteringView_;
}

// Runs once in setup and again for each appearance change, so every step has to bear repeating:
// the content view is attached only if it is not already a child, and old constraints and markers
// are replaced.
void QVBoxColorPicker::setupBoxColorPicker() {
    const auto& content = contentView();
    if (content->superview().get() != this) {
        addSubview(content);
        boxPickerDeactivate(*content);
        if (pf::Status s = pf::LayoutConstraint::activate({
                content->leftAnchor().constraintEqualTo(leftAnchor()),
                content->rightAnchor().constraintEqualTo(rightAnchor()),
                content->topAnchor().constraintEqualTo(topAnchor()),
                content->bottomAnchor().constraintEqualTo(bottomAnchor()),
            });
            !s)
            MVLogError("Colour picker layout: %s", s.error().description().c_str());
    }
    content->setOpaque(false);
    // Touches reach the picker itself, which decides what they drive.
    content->setUserInteractionEnabled(false);
    // Names the base class because this class's own setBackgroundColor colours the content view
    // instead.
    pf::View::setBackgroundColor(pf::Color::clear());
    layer()->setOpaque(false);
    // Stays set until updateMarkersForCurrentPosition clears it, so placing the new markers sends
    // no colour event.
    duringSetup_ = true;
    // Comes before the constraints, which can only tie together views that share an ancestor.
    addSubviews();
    setupSlider();
    setupBox();
    setupMarkers();
    updateMarkersForCurrentPosition();
}

void QVBoxColorPicker::addSubviews() {
    const auto& content = contentView();
    for (const std::shared_ptr<pf::View>& v :
         {box_, slider_, std::static_pointer_cast<pf::View>(sliderCenteringView())}) {
        if (v->superview() != content) content->addSubview(v);
        boxPickerDeactivate(*v);
    }
    // The markers reach beyond the box and the slider, which clip only their own contents.
    box_->setClipsToBounds(true);
    slider_->setClipsToBounds(true);
}

void QVBoxColorPicker::setupBox() {
    const pf::Size size = qv_colorPickerBoxSize(*pf::Screen::mainScreen());
    pf::View* content = contentView().get();
    pf::View& box = *box_;
    // This method runs again on window moves and constraint passes, so the earlier set is removed
    // first or the constraints would pile up.
    qv_uninstallAllConstraints(box);
    (void)qv_makeDefaultConstraints(
        box,
        [=, &box](QVConstraintMaker& make) {
            // The first block is the regular layout, with the box centred at the top; the second
            // is the vertically compact one, with the box centred at the left.
            make.add(box.widthAnchor().constraintEqualToConstant(size.width));
            make.add(box.heightAnchor().constraintEqualToConstant(size.height));
            make.add(box.topAnchor().constraintEqualTo(content->topAnchor(), kBoxPickerBoxMargin));
            make.add(box.centerXAnchor().constraintEqualTo(content->centerXAnchor()));
        },
        [=, &box](QVConstraintMaker& make) {
            make.add(box.widthAnchor().constraintEqualToConstant(size.width));
            make.add(box.heightAnchor().constraintEqualToConstant(size.height));
            make.add(box.leftAnchor().constraintEqualTo(content->leftAnchor(), kBoxPickerBoxMargin));
            make.add(box.centerYAnchor().constraintEqualTo(content->centerYAnchor()));
        });
}

// The slider sits midway in the room the box leaves free. An invisible centring view fills that
// room and the slider is centred on it. With content 300 high and a box 200 high, the box ends at
// 15 + 200 = 215, the centring view spans 215 to 300 and the slider's centre lies at 257.5.
void QVBoxColorPicker::setupSlider() {
    const double thickness = qv_colorPickerSliderHeight(*pf::Screen::mainScreen());
    pf::View* content = contentView().get();
    pf::View* box = box_.get();
    pf::View& centering = *sliderCenteringView();
    pf::View& slider = *slider_;
    qv_uninstallAllConstraints(centering);
    (void)qv_makeDefaultConstraints(
        centering,
        [=, &centering](QVConstraintMaker& make) {
            make.add(centering.topAnchor().constraintEqualTo(box->bottomAnchor()));
            make.add(centering.leftAnchor().constraintEqualTo(content->leftAnchor()));
            make.add(centering.rightAnchor().constraintEqualTo(content->rightAnchor()));
            make.add(centering.bottomAnchor().constraintEqualTo(content->bottomAnchor()));
        },
        [=, &centering](QVConstraintMaker& make) {
            make.add(centering.leftAnchor().constraintEqualTo(box->rightAnchor()));
            make.add(centering.topAnchor().constraintEqualTo(content->topAnchor()));
            make.add(centering.rightAnchor().constraintEqualTo(content->rightAnchor()));
            make.add(centering.bottomAnchor().constraintEqualTo(content->bottomAnchor()));
        });
    pf::View* centeringView = &centering;
    qv_uninstallAllConstraints(slider);
    (void)qv_makeDefaultConstraints(
        slider,
        [=, &slider](QVConstraintMaker& make) {
            // Sharing the box's left and right edges makes the slider exactly as long as the box
            // is wide.
            make.add(slider.leftAnchor().constraintEqualTo(box->leftAnchor()));
            make.add(slider.rightAnchor().constraintEqualTo(box->rightAnchor()));
            make.add(slider.centerYAnchor().constraintEqualTo(centeringView->centerYAnchor()));
            make.add(slider.heightAnchor().constraintEqualToConstant(thickness));
        },
        [=, &slider](QVConstraintMaker& make) {
            // In the compact layout the slider stands upright beside the box, so its length
            // follows the box's height and the thickness becomes its width.
            make.add(slider.topAnchor().constraintEqualTo(box->topAnchor()));
            make.add(slider.bottomAnchor().constraintEqualTo(box->bottomAnchor()));
            make.add(slider.centerXAnchor().constraintEqualTo(centeringView->centerXAnchor()));
            make.add(slider.widthAnchor().constraintEqualToConstant(thickness));
        });
}

// Drops the constraints of the current layout at once; updateConstraints installs a full set again
// in the pass requested here.
void QVBoxColorPicker::setNeedsUpdateConstraints() {
    pf::View::setNeedsUpdateConstraints();
    qv_uninstallAllConstraints(*box_);
    qv_uninstallAllConstraints(*sliderCenteringView());
    qv_uninstallAllConstraints(*slider_);
}

void QVBoxColorPicker::didMoveToWindow() {
    QVColorPicker::didMoveToWindow();
    // Leaving a window is reported here as well, with a null window, and then there is nothing to
    // lay out.
    if (!window()) return;
    setupBox();
    setupSlider();
    // Asks for a layout pass because the markers are placed from the frames that the new
    // constraints produce.
    setNeedsLayout();
}

void QVBoxColorPicker::updateConstraints() {
    QVColorPicker::updateConstraints();
    setupBox();
    setupSlider();
}

// ---- markers -------------------------------------------------------------------------------------

void QVBoxColorPicker::placeMarkerLayer(std::shared_ptr<pf::Layer>& slot, std::shared_ptr<pf::Layer> layer, bool tip) {
    // The slot is a reference to one of the marker members, so the old layer must leave the layer
    // tree before the pointer to it is overwritten. A null layer simply empties the slot.
    if (slot) slot->removeFromSuperlayer();
    slot = std::move(layer);
    if (!slot) return;
    pf::Layer& host = *contentView()->layer();
    // A tip marker goes right below its marker when that is present; markers go on top.
    const pf::Layer* marker = nullptr;
    // The slot already holds the new layer here, so comparing it with boxTipMarker_ tells which of
    // the two tips is being placed and thus which marker it belongs under.
    if (tip) marker = slot == boxTipMarker_ ? boxMarker_.get() : sliderMarker_.get();
    if (marker && marker->superlayer().get() == &host)
        host.insertSublayerBelow(slot, marker);
    else
        host.addSublayer(slot);
}

void QVBoxColorPicker::setBoxMarker(std::shared_ptr<pf::Layer> layer) {
    placeMarkerLayer(boxMarker_, std::move(layer), false);
}

void QVBoxColorPicker::setSliderMarker(std::shared_ptr<pf::Layer> layer) {
    placeMarkerLayer(sliderMarker_, std::move(layer), false);
}

void QVBoxColorPicker::setBoxTipMarker(std::shared_ptr<pf::Layer> layer) {
    placeMarkerLayer(boxTipMarker_, std::move(layer), true);
}

void QVBoxColorPicker::setSliderTipMarker(std::shared_ptr<pf::Layer> layer) {
    placeMarkerLayer(sliderTipMarker_, std::move(layer), true);
}

void QVBoxColorPicker::setupMarkers() {
    setupBoxMarkers();
    setupSliderMarkers();
}

// The marker is installed before its tip, because the tip is inserted below a marker that is
// already in the layer tree.
void QVBoxColorPicker::setupBoxMarkers() {
    const double r = boxMarkerRadius_;
    const pf::Rect boxFrame = box_->frame();
    const pf::Color border = pf::Color::black().withAlpha(boxMarkerBorderOpacity_);

    auto marker = pf::Layer::make();
    marker->setContentsScale(contentScaleFactor());
    // Centres the disc on the box's top-left corner for now: with a radius of 12 and a box at (40,
    // 15) the frame is (28, 3, 24, 24). Replaying the stored position then moves it to its place.
    marker->setFrame(pf::Rect::make(boxFrame.minX() - r, boxFrame.minY() - r, 2 * r, 2 * r));
    marker->setCornerRadius(r);
    marker->setBorderWidth(boxMarkerBorderWidth_);
    marker->setBorderColor(border);
    setBoxMarker(marker);

    auto tip = pf::Layer::make();
    tip->setContentsScale(contentScaleFactor());
    // A tip starts with no size, the same state hideTipMarker leaves it in.
    tip->setFrame(pf::Rect::make(boxFrame.minX(), boxFrame.minY(), 0, 0));
    tip->setCornerRadius(0);
    tip->setBorderWidth(boxMarkerBorderWidth_);
    tip->setBorderColor(border);
    setBoxTipMarker(tip);
}

void QVBoxColorPicker::setupSliderMarkers() {
    const pf::Rect sliderFrame = slider_->frame();
    auto marker = pf::Layer::make();
    marker->setContentsScale(contentScaleFactor());
    marker->setBackgroundColor(pf::Color::white());
    if (isVerticallyCompact()) {
        marker->setBounds(pf::Rect::make(0, 0, 2 * sliderFrame.size.width, kBoxPickerSliderMarkerThickness));
        marker->setPosition({sliderFrame.midX(), sliderFrame.minY()});
    } else {
        marker->setBounds(pf::Rect::make(0, 0, kBoxPickerSliderMarkerThickness, 2 * sliderFrame.size.height));
        marker->setPosition({sliderFrame.minX(), sliderFrame.midY()});
    }
    setSliderMarker(marker);

    auto tip = pf::Layer::make();
    tip->setContentsScale(contentScaleFactor());
    tip->setBounds(pf::Rect::zero());
    tip->setPosition(marker->position());
    tip->setBorderWidth(sliderMarkerBorderWidth_);
    tip->setBorderColor(pf::Color::black().withAlpha(sliderMarkerBorderOpacity_));
    setSliderTipMarker(tip);
}

void QVBoxColorPicker::updateMarkersForCurrentPosition() {
    // Both setters run as if the positions had changed, so that fresh markers move to them and
    // subclasses see them.
    forcePositionChange_ = true;
    setBoxPosition(boxPosition_, false);
    // Raised a second time because the box setter has used the flag up.
    forcePositionChange_ = true;
    setSliderPosition(sliderPosition_, false);
    // The setters refuse a NaN before they take the flag, so it is lowered here in any case and
    // cannot force a later, unrelated change.
    forcePositionChange_ = false;
    duringSetup_ = false;
}

// ---- positions -----------------------------------------------------------------------------------

void QVBoxColorPicker::resetPicker() {
    // Uses the ordinary setters, so outside setup each position that really changes sends its own
    // event.
    setBoxPosition({0.5, 0.5});
    setSliderPosition(0.5);
}

void QVBoxColorPicker::setBoxPosition(pf::Point position, bool animated) {
    // A position that is not a number is refused; the marker stays where it is.
    if (std::isnan(position.x) || std::isnan(position.y)) return;
    // A drag beyond the box sticks to its edge: (1.2, -0.3) becomes (1, 0).
    const pf::Point clamped{std::clamp(position.x, 0.0, 1.0), std::clamp(position.y, 0.0, 1.0)};
    // Reads and lowers the flag in one step, so forcing applies to a single call.
    const bool forced = std::exchange(forcePositionChange_, false);
    // A finger moving outside the box often clamps to the same point again, and that sends no
    // further event.
    if (!forced && clamped == boxPosition_) return;
    boxPosition_ = clamped;
    if (boxMarker_) {
        // The transaction commits at the end of this block, so the transform update after it is
        // not covered by the animated setting.
        BoxPickerTransaction transaction(animated);
        const pf::Rect boxFrame = box_->frame();
        boxMarker_->setPosition(
            {boxFrame.minX() + boxFrame.size.width * clamped.x, boxFrame.minY() + boxFrame.size.height * clamped.y});
        // Comes after the marker has moved, because the tip's place is worked out from the
        // marker's position.
        if (boxTipMarker_) boxTipMarker_->setPosition(positionForBoxTipMarker());
    }
    updateBoxMarkerTransformIfNecessary();
    // Sent last, so listeners find the stored position and the markers already up to date.
    if (!duringSetup_) sendActionsForControlEvents(QVColorPickerControlEventColorChanged);
}

void QVBoxColorPicker::setSliderPosition(double position, bool animated) {
    if (std::isnan(position)) return;
    const double inset = sliderInset();
    // Keeps the whole marker line on the slider: 1.5 thick on a length of 200 gives an inset of
    // 0.00375 and a range from 0.00375 to 0.99625. An inset above one half would swap the two
    // ends, and std::clamp needs the lower one first, hence min and max.
    const double low = std::min(inset, 1 - inset), high = std::max(inset, 1 - inset);
    const double clamped = std::clamp(position, low, high);
    const bool forced = std::exchange(forcePositionChange_, false);
    if (!forced && clamped == sliderPosition_) return;
    sliderPosition_ = clamped;
    if (sliderMarker_) {
        BoxPickerTransaction transaction(animated);
        const pf::Rect sliderFrame = slider_->frame();
        if (isVerticallyCompact())
            sliderMarker_->setPosition({sliderFrame.minX() + sliderFrame.size.width / 2,
                                        sliderFrame.minY() + clamped * sliderFrame.size.height});
        else
            sliderMarker_->setPosition({sliderFrame.minX() + clamped * sliderFrame.size.width,
                                        sliderFrame.minY() + sliderFrame.size.height / 2});
        if (sliderTipMarker_) sliderTipMarker_->setPosition(sliderMarker_->position());
    }
    if (!duringSetup_) sendActionsForControlEvents(QVColorPickerControlEventColorChanged);
}

// Half the marker's thin side as a fraction of the slider's long side. Picking the sides by size
// rather than by axis makes the result hold for both the level and the upright slider.
double QVBoxColorPicker::sliderInset() const {
    if (!sliderMarker_) return 0;
    const pf::Rect marker = sliderMarker_->bounds();
    const pf::Rect slider = slider_->bounds();
    const double length = std::max(slider.size.width, slider.size.height);
    // A slider without length has no room to keep the marker on: no inset.
    if (!(length > 0)) return 0;
    return 0.5 * std::min(marker.size.width, marker.size.height) / length;
}

// Stretches the reachable range back to 0 to 1, undoing sliderPositionFromValue. With an inset of
// 0.1 the span is 0.8, so position 0.3 gives (0.3 - 0.1) / 0.8 = 0.25.
double QVBoxColorPicker::sliderValueFromPosition(double position) const {
    const double inset = sliderInset();
    const double span = 1 - 2 * inset;
    // A marker at least as long as the slider leaves one place: its start.
    if (!(span > 0)) return 0;
    return std::clamp((position - inset) / span, 0.0, 1.0);
}

double QVBoxColorPicker::sliderPositionFromValue(double value) const {
    const double inset = sliderInset();
    // The way back for the same numbers: 0.1 + 0.8 * 0.25 = 0.3. A value outside 0 to 1 can leave
    // the range, so the result is clamped.
    return std::clamp(inset + (1 - 2 * inset) * value, 0.0, 1.0);
}

// ---- tracking ------------------------------------------------------------------------------------

bool QVBoxColorPicker::pointInside(pf::Point point, pf::Event*) const {
    // Positive insets shrink the area that accepts touches, and negative ones extend it past the
    // bounds.
    return bounds().insetBy(touchInsets_).contains(point);
}

std::shared_ptr<pf::View> QVBoxColorPicker::targetForTouch(const pf::Touch& touch) {
    return targetForPoint(touch.locationInView(contentView().get()));
}

// Takes a point in the content view's coordinates, the space in which the markers and both views
// have their frames. Without both markers there is no target.
std::shared_ptr<pf::View> QVBoxColorPicker::targetForPoint(pf::Point point) {
    if (!boxMarker_ || !sliderMarker_) return nullptr;
    const pf::Point b = boxMarker_->position(), s = sliderMarker_->position();
    // The room left between the two markers. Centres 60 apart with a radius of 12 and a width of
    // 1.5 leave 46.5. Overlapping markers give a negative gap, such as 10 - 13.5 = -3.5, and the
    // touch areas then shrink by that much instead of growing.
    const double gap = std::hypot(b.x - s.x, b.y - s.y) - boxMarkerRadius_ - sliderMarkerWidth_;
    // Markers close to each other share the room between them.
    const double margin = std::min(gap, MarkerTouchMargin);
    // The order decides overlaps: the markers come before the views, so a marker at an edge can be
    // grabbed from outside its view, and the box marker wins over the slider marker. The slider's
    // widened area comes before the box.
    if (boxMarker_->frame().insetBy(-margin, -margin).contains(point)) return box_;
    if (sliderMarker_->frame().insetBy(-margin, -margin).contains(point)) return slider_;
    if (slider_->frame().insetBy(-SliderTouchMargin, -SliderTouchMargin).contains(point)) return slider_;
    if (box_->pointInside(contentView()->convertPointToView(point, box_.get()), nullptr)) return box_;
    return nullptr;
}

// Expects the location in the given view's own coordinates and turns it into a fraction of that
// view's size. A view that is neither the box nor the slider moves nothing.
void QVBoxColorPicker::moveTarget(const pf::View& view, pf::Point location, bool animated) {
    if (&view == box_.get()) {
        const pf::Size size = box_->bounds().size;
        setBoxPosition({boxPickerFraction(location.x, size.width), boxPickerFraction(location.y, size.height)},
                       animated);
    } else if (&view == slider_.get()) {
        const pf::Size size = slider_->bounds().size;
        setSliderPosition(isVerticallyCompact() ? boxPickerFraction(location.y, size.height)
                                                : boxPickerFraction(location.x, size.width),
                          animated);
    }
}

bool QVBoxColorPicker::beginTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    auto view = targetForTouch(touch);
    const pf::Point location = view ? touch.locationInView(view.get()) : pf::Point{};
    return beginTrackingWithTouchInView(view, location);
}

bool QVBoxColorPicker::beginTrackingWithTouchInView(const std::shared_ptr<pf::View>& view, pf::Point location) {
    if (!view) {
        // Clears a target left from earlier tracking and hides its tip.
        setTarget(nullptr);
        return false;
    }
    // The marker moves before the target is set, so the tip grows from the touched place. A
    // changed position therefore sends its colour event ahead of the began event.
    moveTarget(*view, location, true);
    setTarget(view);
    sendActionsForControlEvents(QVColorPickerControlEventColorChangeBegan);
    return true;
}

bool QVBoxColorPicker::continueTrackingWithTouch(pf::Touch& touch, pf::Event*) {
    // Without a target there is no view to measure the touch in, so the location is left at zero
    // and the call below returns false without reading it.
    if (!target_) return continueTrackingWithTouchAt({});
    return continueTrackingWithTouchAt(touch.locationInView(target_.get()));
}

bool QVBoxColorPicker::continueTrackingWithTouchAt(pf::Point location) {
    // After cancelCurrentColorChange the target is null, so the next move lands here and tracking
    // stops.
    if (target_ != box_ && target_ != slider_) {
        setTarget(nullptr);
        return false;
    }
    // Moves without animation, so the marker keeps up with the finger rather than trailing it.
    moveTarget(*target_, location, false);
    return true;
}

// Neither argument is read: the position stays where the last move put it.
void QVBoxColorPicker::endTrackingWithTouch(pf::Touch*, pf::Event*) {
    endTracking();
}

void QVBoxColorPicker::endTracking() {
    // A change already ended by cancelCurrentColorChange does not end twice when the finger lifts.
    if (!target_) return;
    setTarget(nullptr);
    sendActionsForControlEvents(QVColorPickerControlEventColorChangeEnded);
}

void QVBoxColorPicker::cancelCurrentColorChange() {
    if (!target_) return;
    // With the target gone, the lifting finger makes endTracking return early, so the ended event
    // is sent once per change.
    setTarget(nullptr);
    sendActionsForControlEvents(QVColorPickerControlEventColorChangeEnded);
}

void QVBoxColorPicker::setTarget(std::shared_ptr<pf::View> target) {
    // Setting the same target again leaves the tips alone.
    if (target == target_) return;
    target_ = std::move(target);
    // Outside any transaction, so that the tip markers grow and shrink with their implicit animations.
    if (target_ && target_ == box_) {
        if (boxTipMarker_) showTipMarker(*boxTipMarker_);
        if (sliderTipMarker_) hideTipMarker(*sliderTipMarker_);
        // showTipMarker puts the tip above the finger; this call corrects that when the marker is
        // near the top edge.
        updateBoxMarkerTransformIfNecessary();
    } else if (target_ && target_ == slider_) {
        if (sliderTipMarker_) showTipMarker(*sliderTipMarker_);
        if (boxTipMarker_) hideTipMarker(*boxTipMarker_);
    } else {
        // Taken for a null target and for a view that is neither the box nor the slider, so no tip
        // stays enlarged.
        if (boxTipMarker_) hideTipMarker(*boxTipMarker_);
        if (sliderTipMarker_) hideTipMarker(*sliderTipMarker_);
    }
}

// ---- tip markers ---------------------------------------------------------------------------------

pf::AffineTransform QVBoxColorPicker::tipMarkerTransform(pf::Point offset) {
    // Scales first and moves second, so the offset itself is not doubled: with an offset of (0,
    // -40) the point (3, 4) becomes (6, 8) and then (6, -32).
    return pf::AffineTransform::makeScale(2, 2).concatenating(pf::AffineTransform::makeTranslation(offset.x, offset.y));
}

void QVBoxColorPicker::showTipMarker(pf::Layer& layer) {
    const double r = boxMarkerRadius_;
    // The transform doubles this size on screen: a radius of 12 gives bounds of 24 and a disc 48
    // wide. The slider's tip uses the box marker's radius too.
    layer.setBounds(pf::Rect::make(0, 0, 2 * r, 2 * r));
    layer.setCornerRadius(r);
    layer.setTransform(tipMarkerTransform({0, -TipMarkerOffset}));
}

void QVBoxColorPicker::hideTipMarker(pf::Layer& layer) {
    layer.setCornerRadius(0);
    layer.setBounds(pf::Rect::zero());
    // The identity transform also marks the tip as hidden, which
    // updateBoxMarkerTransformIfNecessary relies on.
    layer.setTransform(pf::AffineTransform::identity());
}

pf::Rect QVBoxColorPicker::clampRectForBoxTipMarkerWithOffset(pf::Point offset) {
    auto space = markerClampSpace();
    // Without a clamp space the picker's own bounds limit the tip.
    const pf::View* spaceView = space ? space.get() : this;
    const pf::Rect area = spaceView->convertRectToView(spaceView->bounds(), contentView().get());
    const double diameter = 2 * boxMarkerRadius_;
    // The area in which the tip's position may lie so that the disc, drawn at the offset, stays
    // inside at the top, left and right; the bottom has no margin. The doubled disc's radius
    // equals the marker's diameter, so a radius of 12 and an offset of (0, -40) give insets of 64
    // at the top and 24 at each side.
    return area.insetBy(pf::EdgeInsets{diameter - offset.y, diameter - offset.x, 0, diameter + offset.x});
}

pf::Point QVBoxColorPicker::positionForBoxTipMarker() {
    const pf::Rect area = clampRectForBoxTipMarkerWithOffset({0, 0});
    const pf::Point p = boxMarker_ ? boxMarker_->position() : pf::Point{};
    // std::clamp needs the lower bound first, so the bounds are put in order in case large insets
    // make them cross in a small view.
    auto clampAxis = [](double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    return {clampAxis(p.x, area.minX(), area.maxX()), clampAxis(p.y, area.minY(), area.maxY())};
}

void QVBoxColorPicker::updateBoxMarkerTransformIfNecessary() {
    // Leaves a hidden tip alone; giving it an offset here would make it count as shown.
    if (!boxTipMarker_ || boxTipMarker_->transform() == pf::AffineTransform::identity()) return;
    const pf::Point tip = boxTipMarker_->position();
    pf::Point offset{0, -TipMarkerOffset};
    // Near the top edge the enlarged disc goes to the left of the finger, in the top-left corner
    // to its right.
    if (tip.y < clampRectForBoxTipMarkerWithOffset(offset).minY()) {
        offset = {-TipMarkerOffset, 0};
        if (tip.x < clampRectForBoxTipMarkerWithOffset(offset).minX()) offset = {TipMarkerOffset, 0};
    }
    const pf::AffineTransform transform = tipMarkerTransform(offset);
    // An equal transform is not set again, so a drag that keeps the tip on the same side starts no
    // new transform animation.
    if (!(boxTipMarker_->transform() == transform)) boxTipMarker_->setTransform(transform);
}

// ---- appearance and layout -----------------------------------------------------------------------

void QVBoxColorPicker::setBoxMarkerRadius(double value) {
    boxMarkerRadius_ = value;
    // The marker layers copy the sizes when they are built, so a new value shows only after they
    // are rebuilt. The rebuild keeps the stored positions and sends no events.
    setupBoxColorPicker();
}

void QVBoxColorPicker::setBoxMarkerBorderWidth(double value) {
    boxMarkerBorderWidth_ = value;
    setupBoxColorPicker();
}

void QVBoxColorPicker::setBoxMarkerBorderOpacity(double value) {
    boxMarkerBorderOpacity_ = value;
    setupBoxColorPicker();
}

void QVBoxColorPicker::setSliderMarkerWidth(double value) {
    sliderMarkerWidth_ = value;
    setupBoxColorPicker();
}

void QVBoxColorPicker::setSliderMarkerBorderWidth(double value) {
    sliderMarkerBorderWidth_ = value;
    setupBoxColorPicker();
}

void QVBoxColorPicker::setSliderMarkerBorderOpacity(double value) {
    sliderMarkerBorderOpacity_ = value;
    setupBoxColorPicker();
}

void QVBoxColorPicker::setBackgroundColor(std::optional<pf::Color> color) {
    // The picker itself stays clear, as setup left it, and the content view that fills it carries
    // the colour.
    contentView()->setBackgroundColor(color);
}

std::optional<pf::Color> QVBoxColorPicker::pickerBackgroundColor() const {
    // Reads the member rather than contentView(), which would create the view and cannot be called
    // from a const method.
    return contentView_ ? contentView_->backgroundColor() : std::nullopt;
}

bool QVBoxColorPicker::isVerticallyCompact() const {
    return traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
}

void QVBoxColorPicker::layoutSubviews() {
    QVColorPicker::layoutSubviews();
    contentView()->setNeedsLayout();
    // Forces the content view to finish its layout now, because the markers are placed from the
    // frames of the box and the slider, which would otherwise still hold their old values.
    contentView()->layoutIfNeeded();
    // Layout never sends events: the markers are rebuilt where the stored positions put them.
    duringSetup_ = true;
    setupMarkers();
    updateMarkersForCurrentPosition();
    duringSetup_ = false;
}
