#pragma once

#include "app/menu/cells/QVMenuNavigationCell.h"

// The row of the rate item: a press asks the store's rating prompt (from the injector) to open the
// application's rating page, and nothing else: the row is not selected, no event is posted and no
// screen opens. The category row's touch highlight still shows.
class QVMenuRateCell : public QVMenuCategoryCell {
    PF_CLASS(QVMenuRateCell, QVMenuCategoryCell)
public:
    explicit QVMenuRateCell(const pf::Rect& frame = pf::Rect::zero()) : QVMenuCategoryCell(frame) {}

    void buttonPressed() override;
};
