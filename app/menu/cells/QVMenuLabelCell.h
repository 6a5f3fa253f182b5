#pragma once

#include <memory>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuLabelItem.h"

namespace pf {
class Label;
}

// The row of a label item: its title on the left and its value text on the right, both in the
// item's colour, face and size. The value follows the item while the row shows, without
// reloading the row; the title never runs into the value.
class QVMenuLabelCell : public QVMenuCell {
    PF_CLASS(QVMenuLabelCell, QVMenuCell)
public:
    explicit QVMenuLabelCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::Label>& valueLabel() const { return valueLabel_; }
    std::shared_ptr<QVMenuLabelItem> labelItem() const { return std::dynamic_pointer_cast<QVMenuLabelItem>(item()); }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;

protected:
    void setupCell() override;

private:
    void createValueLabel();
    void createTitleLabel();
    void updateTitle();
    void updateValue();
    void updateValueObservation();

    std::shared_ptr<pf::Label> titleLabel_, valueLabel_;
    pf::Observation valueObservation_;
    const QVMenuItem* observedItem_ = nullptr;
};
