#pragma once

#include "app/menu/model/QVMenuItem.h"

// A thin, clear, disabled strip: the separators between a section's rows and its footer. One
// point high by default; drawn by the plain menu cell.
class QVMenuSeparatorItem : public QVMenuItem {
    PF_CLASS(QVMenuSeparatorItem, QVMenuItem)
public:
    QVMenuSeparatorItem();
    std::string cellClassName() const override { return "QVMenuCell"; }
};
