#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/menu/model/QVMenuItem.h"

class QVMenuSectionHeaderItem;
class QVMenuSeparatorItem;

// One table section of a menu screen: its rows in order, and the look of the rows it generates.
// Of the item base a section uses only `key` (the first component of its rows' key paths), `font`
// and `fontSize` (its header's face and size); it is never a row itself.
//
// Once its values are read the section generates its rows: a separator between every two
// neighbouring rows (n rows get n - 1; `separatorHeight` 0 means one device pixel), a header
// first when `headerHeight` is not 0 (with the section's title, font, size and header colours),
// and a footer strip last when `footerHeight` is not 0.
class QVMenuSection : public QVMenuItem {
    PF_CLASS(QVMenuSection, QVMenuItem)
public:
    PF_READONLY_PROPERTY(std::string, title, Title)
    PF_READONLY_PROPERTY(std::vector<std::shared_ptr<QVMenuItem>>, items, Items)
    PF_READONLY_PROPERTY(std::optional<pf::Color>, separatorColor, SeparatorColor)
    PF_READONLY_PROPERTY(double, separatorHeight, SeparatorHeight, 0)
    PF_READONLY_PROPERTY(std::optional<pf::Color>, headerForegroundColor, HeaderForegroundColor)
    PF_READONLY_PROPERTY(std::optional<pf::Color>, headerBackgroundColor, HeaderBackgroundColor)
    PF_READONLY_PROPERTY(double, headerHeight, HeaderHeight, 0)
    PF_READONLY_PROPERTY(std::optional<pf::Color>, footerColor, FooterColor)
    PF_READONLY_PROPERTY(double, footerHeight, FooterHeight, 0)

    QVMenuSection();

    const std::shared_ptr<QVMenuSectionHeaderItem>& headerItem() const { return headerItem_; }
    const std::shared_ptr<QVMenuSeparatorItem>& footerItem() const { return footerItem_; }

    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVMenuSection>& d);

private:
    pf::Status createSeparators();
    pf::Status createSectionHeader();
    pf::Status createSectionFooter();

    std::shared_ptr<QVMenuSectionHeaderItem> headerItem_;
    std::shared_ptr<QVMenuSeparatorItem> footerItem_;
};
