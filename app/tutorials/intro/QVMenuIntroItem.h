#pragma once

#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/model/QVMenuNavigationItem.h"
#include "app/tutorials/intro/QVIntroViewController.h"

// The settings menu's row that shows the intro again: a category row without a target, enabled
// all the same.
class QVMenuIntroItem : public QVMenuCategoryItem {
    PF_CLASS(QVMenuIntroItem, QVMenuCategoryItem)
public:
    QVMenuIntroItem() { setEnabled(true); }
    std::string cellClassName() const override { return "QVMenuIntroCell"; }
    pf::Status didLoad() override {
        setEnabled(true);
        return {};
    }
};

// The intro row: a press selects the row (not animated), posts the row's button event and hands a
// new intro, its presentation loaded afresh, to the menu, which shows it inside its navigation (so
// the intro runs embedded). When that intro finishes, the row asks the menu to dismiss it. The row
// keeps no hold on the intro.
class QVMenuIntroCell : public QVMenuCategoryCell, public QVIntroViewControllerDelegate {
    PF_CLASS(QVMenuIntroCell, QVMenuCategoryCell)
public:
    explicit QVMenuIntroCell(const pf::Rect& frame = pf::Rect::zero()) : QVMenuCategoryCell(frame) {}

    void buttonPressed() override;
    void introViewControllerDidFinish() override;
};
