#pragma once

#include <string>

#include "app/menu/model/QVMenuItem.h"

// The header row a section generates: a disabled, 25-point row in the section-title colours with
// the section's title. Assigning `title` (a key of the "LocalizableMenus" table) stores the
// localized text.
class QVMenuSectionHeaderItem : public QVMenuItem {
    PF_CLASS(QVMenuSectionHeaderItem, QVMenuItem)
public:
    QVMenuSectionHeaderItem();

    const std::string& title() const { return title_; }
    std::string cellClassName() const override { return "QVMenuSectionHeaderCell"; }

    static void describe(pf::ClassDescription<QVMenuSectionHeaderItem>& d);

private:
    void setTitle(const std::string& key);
    std::string title_;
};
