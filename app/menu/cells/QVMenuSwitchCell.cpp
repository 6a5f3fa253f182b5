/*
 * Ties an on/off switch to a switch item in both directions. setItem() redraws the title and makes
 * sure the item's "value" is observed; the observation's first call sets the switch, and later
 * ones move it. A flip by the user takes the other path, through valueChanged(), which posts an
 * event and writes the item. The observation then reports that write back, finds the switch
 * already in the right state and does nothing.
 */
#include "app/menu/cells/QVMenuSwitchCell.h"

#include "MVKit/MVAssert.h"
#include "app/controls/QVSwitch.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "platform/ui/widgets/Label.h"

QVMenuSwitchCell::QVMenuSwitchCell(const pf::Rect& frame) : QVMenuCell(frame) {
    // Qualified since a constructor does not dispatch to a derived override; the checks in
    // setupCell() make a repeated call from a derived class harmless.
    QVMenuSwitchCell::setupCell();
}

void QVMenuSwitchCell::setupCell() {
    QVMenuCell::setupCell();
    // The switch must exist before the label, whose constraints refer to it.
    if (!valueSwitch_) createSwitch();
    if (!titleLabel_) createLabel();
}

void QVMenuSwitchCell::createSwitch() {
    MVParameterAssert(!valueSwitch_, "!self.valueSwitch");
    valueSwitch_ = QVSwitch::make();
    // The switch lives in this cell's own view tree, so the cell outlives every event it sends.
    valueSwitch_->addAction(
        [this](pf::Control& sender, pf::Event*) {
            if (auto* control = dynamic_cast<QVSwitch*>(&sender)) valueChanged(*control);
        },
        pf::ControlEventValueChanged);
    valueSwitch_->setOnColor(qv_quarvelMenuSwitchOnColor());
    valueSwitch_->setOffColor(qv_quarvelMenuSwitchOffColor());
    containerView()->addSubview(valueSwitch_);
    useConstraints(*valueSwitch_);
    // Just the right edge and the vertical centre are fixed here; the width and height are left to
    // the switch itself.
    activate({valueSwitch_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              valueSwitch_->centerYAnchor().constraintEqualTo(containerView()->centerYAnchor())});
}

void QVMenuSwitchCell::createLabel() {
    MVParameterAssert(!titleLabel_, "!self.titleLabel");
    titleLabel_ = pf::Label::make();
    titleLabel_->setTextColor(qv_quarvelMenuSettingsTextColor());
    containerView()->addSubview(titleLabel_);
    useConstraints(*titleLabel_);
    // The title is centred on the switch rather than the container, so the two stay level if the
    // switch is ever moved. Its right edge may come up to the switch but not pass it, so a long
    // title can't run underneath.
    activate({titleLabel_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              titleLabel_->centerYAnchor().constraintEqualTo(valueSwitch_->centerYAnchor()),
              titleLabel_->rightAnchor().constraintLessThanOrEqualTo(valueSwitch_->leftAnchor())});
}

void QVMenuSwitchCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    // The title is not observed, so it is redrawn on every setItem(), even when the same item is
    // set again.
    updateTitle();
    updateValueObservation();
}

void QVMenuSwitchCell::updateTitle() {
    auto item = switchItem();
    // An item without a title and a row without a switch item both show an empty label.
    titleLabel_->setText(item ? item->title().value_or("") : "");
    if (item && item->foregroundColor()) titleLabel_->setTextColor(*item->foregroundColor());
    titleLabel_->setFont(fontForItem(item.get()));
}

void QVMenuSwitchCell::updateValueObservation() {
    auto item = switchItem();
    // Setting the same item again keeps the running observation. The pointer is a mark for
    // comparison and is not dereferenced; the isActive() check makes an ended observation start
    // afresh.
    if (item.get() == observedItem_ && valueObservation_.isActive()) return;
    observedItem_ = item.get();
    if (!item) {
        // Dropping the observation stops the previous item from moving this row's switch.
        valueObservation_ = pf::Observation();
        return;
    }
    // The cell holds the observation, so the callback may not hold the cell in turn. The cell must
    // already be owned by a shared_ptr at this point.
    std::weak_ptr<QVMenuSwitchCell> weakSelf = std::static_pointer_cast<QVMenuSwitchCell>(shared_from_this());
    valueObservation_ = qv_observeWithInitial(*item, "value", [weakSelf](const pf::Value& oldValue, const pf::Value& v) {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool on = v.boolValue();
        // Only the first, immediate call has no old value: it shows the state as it is.
        if (self->valueSwitch_->isOn() != on) self->valueSwitch_->setOn(on, !oldValue.isNil());
    });
}

void QVMenuSwitchCell::valueChanged(QVSwitch& sender) {
    auto item = switchItem();
    if (!item) return;
    // The event takes the state from the switch, since the item still has its old value until the
    // next statement.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath() + "." + (sender.isOn() ? "On" : "Off")));
    item->setValue(sender.isOn());
}
