/*
 * Keeps a slider control and a slider item in step. setItem() first configures the control's
 * range, stops and captions, then observes the item, whose first callbacks deliver the colour
 * split and the value. In the other direction the control's events arrive in two stages: movements
 * post an event and refresh the caption, and the end of the change writes the item. That write
 * comes back through the observation, where an equality check stops the loop.
 */
#include "app/menu/cells/QVMenuSliderCell.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVEnumRegistry.h"
#include "app/controls/QVSlider.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

QVMenuSliderCell::QVMenuSliderCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuSliderCell::setupCell();
}

void QVMenuSliderCell::setupCell() {
    QVMenuCell::setupCell();
    if (!slider_) createSlider();
}

void QVMenuSliderCell::createSlider() {
    MVParameterAssert(!slider_, "!self.slider");
    slider_ = QVSlider::make();
    // The control lives in this cell's own view tree, so the cell outlives every event it sends.
    slider_->addAction(
        [this](pf::Control& sender, pf::Event*) {
            if (auto* control = dynamic_cast<QVSlider*>(&sender)) valueChanged(*control);
        },
        pf::ControlEventValueChanged);
    slider_->addAction(
        [this](pf::Control& sender, pf::Event*) {
            if (auto* control = dynamic_cast<QVSlider*>(&sender)) valueChangeEnded(*control);
        },
        QVControlEventValueChangeEnded);
    containerView()->addSubview(slider_);
    useConstraints(*slider_);
    // A minimum, so the row grows to fit the slider but may be taller for other reasons. The
    // priority is set before activation, along with the other constraints.
    auto tallEnough = contentView()->heightAnchor().constraintGreaterThanOrEqualTo(slider_->heightAnchor());
    static_cast<void>(tallEnough->setPriority(QVMenuCellHeightPriority));
    activate({slider_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              slider_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              slider_->topAnchor().constraintEqualTo(containerView()->topAnchor()),
              slider_->bottomAnchor().constraintEqualTo(containerView()->bottomAnchor()), tallEnough});
}

void QVMenuSliderCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    // The range has to be in place before the observations start, because their initial call sets
    // the value at once and it should meet this item's limits, not the last one's.
    updateSlider();
    updateObservations();
}

void QVMenuSliderCell::updateSlider() {
    auto item = sliderItem();
    if (!item) return;
    slider_->setMinimumValue(item->minValue());
    slider_->setMaximumValue(item->maxValue());
    const std::size_t captions = item->captions() ? item->captions()->size() : 0;
    // A loaded discrete item has two captions or more; one alone is no set of stops.
    slider_->setDiscreteValues(item->discrete() && captions >= 2 ? captions : 0);
    slider_->setCaptions(item->captions().value_or(std::vector<std::string>()));
    slider_->setContinuous(true);
    slider_->setHasSelectedCaption(item->hasShortDescription());
}

void QVMenuSliderCell::updateObservations() {
    auto item = sliderItem();
    // The same item with a live observation needs no new one, which would also repeat the initial
    // callbacks. observedItem_ is used for this comparison and is not dereferenced.
    if (item.get() == observedItem_ && valueObservation_.isActive()) return;
    observedItem_ = item.get();
    if (!item) {
        valueObservation_ = pf::Observation();
        primaryColorRatioObservation_ = pf::Observation();
        return;
    }
    // Weak, because the cell holds the observations and so indirectly their callbacks; a strong
    // pointer would keep the cell alive for good.
    std::weak_ptr<QVMenuSliderCell> weakSelf = std::static_pointer_cast<QVMenuSliderCell>(shared_from_this());
    primaryColorRatioObservation_ =
        qv_observeWithInitial(*item, "primaryColorRatio", [weakSelf](const pf::Value&, const pf::Value& v) {
            if (auto self = weakSelf.lock()) self->slider_->setPrimaryColorRatio(v.doubleValue());
        });
    valueObservation_ = qv_observeWithInitial(*item, "value", [weakSelf](const pf::Value& oldValue, const pf::Value& v) {
        auto self = weakSelf.lock();
        if (!self) return;
        const double value = v.doubleValue();
        // After a drag the item reports back the value the control already has, so the control is
        // left alone. Otherwise a nil old value marks the first display, which jumps into place,
        // while a later change, say from 0.25 to 0.5, is animated.
        if (self->slider_->value() != value) self->slider_->setValue(value, !oldValue.isNil());
        // Comes after setValue() because the caption is looked up from the control's value.
        self->updateSliderSelectedCaption();
    });
}

namespace {

// How a value stands in an event's key path: an enumeration value by its field name ("(null)" for
// a value without one), anything else in its own text (0.25 for a quarter).
std::string keyPathComponentOfValue(const pf::Value& value) {
    // A struct whose encoding has no registered enumeration falls through to the plain
    // description.
    if (value.isStruct())
        if (const MVEnumClass* enumClass = MVEnumRegistry::enumClassWithTypeEncoding(value.structEncoding()))
            return enumClass->nameOfBoxedEnum(value).value_or("(null)");
    return value.description();
}

}  // namespace

void QVMenuSliderCell::valueChanged(QVSlider&) {
    auto item = sliderItem();
    if (!item) return;
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath() + "." + keyPathComponentOfValue(item->itemValue())));
    // The caption follows the control while it moves, although the item still has its earlier
    // value.
    updateSliderSelectedCaption();
}

void QVMenuSliderCell::valueChangeEnded(QVSlider& sender) {
    // The item is written once per change, so the setting doesn't pass through the values in
    // between.
    if (auto item = sliderItem()) item->setValue(sender.value());
}

void QVMenuSliderCell::updateSliderSelectedCaption() {
    auto item = sliderItem();
    if (!item || !item->hasShortDescription()) {
        slider_->setSelectedCaption(std::nullopt);
        return;
    }
    // Reads the control rather than the item, which makes the same method right both during a drag
    // and after a change from outside.
    slider_->setSelectedCaption(item->selectedCaptionForValue(slider_->value()));
}

void QVMenuSliderCell::prepareForReuse() {
    QVMenuCell::prepareForReuse();
    // The limits are reset before the value so that 0.5 lies within them, whatever the last item
    // used; after a range of 10 to 20 it would otherwise fall outside.
    slider_->setMinimumValue(0);
    slider_->setMaximumValue(1.0);
    slider_->setValue(0.5);
    slider_->setCaptions({});
    slider_->setDiscreteValues(0);
    slider_->setPrimaryColorRatio(1.0);
    slider_->setSelectedCaption(std::nullopt);
}
