#pragma once

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuFlexibleItem.h"

// The row of a flexible item: empty, at the height its screen gives the item so that the menu
// fills the screen. A new height makes the row ask its screen to reload it; the same height again
// asks nothing.
class QVMenuFlexibleCell : public QVMenuCell {
    PF_CLASS(QVMenuFlexibleCell, QVMenuCell)
public:
    explicit QVMenuFlexibleCell(const pf::Rect& frame = pf::Rect::zero()) : QVMenuCell(frame) {}

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;

private:
    void updateHeightObservation();
    void heightChanged(bool isChange);

    pf::Observation heightObservation_;
    const QVMenuItem* observedItem_ = nullptr;
};
