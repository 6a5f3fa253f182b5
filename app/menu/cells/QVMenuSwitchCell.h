#pragma once

#include <memory>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuSwitchItem.h"

namespace pf {
class Label;
}
class QVSwitch;

// The row of a switch item: its title on the left and an on/off switch on the right, kept equal to
// the item's value both ways. A value that changes while the row shows moves the switch with
// animation (the first display shows it as it is); a flip by the user posts the button event
// ("<key path>.On" or ".Off") and then sets the item's value, which the screen's binding carries
// to the setting.
class QVMenuSwitchCell : public QVMenuCell {
    PF_CLASS(QVMenuSwitchCell, QVMenuCell)
public:
    explicit QVMenuSwitchCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<QVSwitch>& valueSwitch() const { return valueSwitch_; }
    std::shared_ptr<QVMenuSwitchItem> switchItem() const { return std::dynamic_pointer_cast<QVMenuSwitchItem>(item()); }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    // What a flip of the switch by the user does.
    void valueChanged(QVSwitch& sender);

protected:
    void setupCell() override;

private:
    void createSwitch();
    void createLabel();
    void updateTitle();
    void updateValueObservation();

    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<QVSwitch> valueSwitch_;
    pf::Observation valueObservation_;
    const QVMenuItem* observedItem_ = nullptr;
};
