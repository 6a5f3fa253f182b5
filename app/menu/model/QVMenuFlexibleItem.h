#pragma once

#include "app/menu/model/QVMenuItem.h"

// An empty, clear, disabled row of no height that the menu screen stretches so that its table
// fills the screen (its height is set to the free height after layout).
class QVMenuFlexibleItem : public QVMenuItem {
    PF_CLASS(QVMenuFlexibleItem, QVMenuItem)
public:
    QVMenuFlexibleItem();
    std::string cellClassName() const override { return "QVMenuFlexibleCell"; }
};
