/*
 * Supplies the header row's starting look and localizes its title on assignment. A section that
 * builds a header replaces the height, colours, font and size, but not the disabled state.
 */
#include "app/menu/model/QVMenuSectionHeaderItem.h"

#include "app/menu/appearance/QVMenuPalette.h"

QVMenuSectionHeaderItem::QVMenuSectionHeaderItem() {
    setHeight(25);
    setBackgroundColor(qv_quarvelMenuSectionTitleBackgroundColor());
    setForegroundColor(qv_quarvelMenuSectionTitleColor());
    setFont(QVQuarvelMenuFont(QVQuarvelMenuFontBold));
    setFontSize(14);
    setEnabled(false);
}

void QVMenuSectionHeaderItem::setTitle(const std::string& key) {
    std::string localized = qv_menuLocalizedString(key);
    changeValue("title", [&] { title_ = std::move(localized); });
}

void QVMenuSectionHeaderItem::describe(pf::ClassDescription<QVMenuSectionHeaderItem>& d) {
    // Reading and writing are not symmetric: the getter returns localized text while the setter
    // expects a key, so a title read here should not be written back.
    d.field(
        "title", [](const QVMenuSectionHeaderItem& item) { return item.title(); },
        [](QVMenuSectionHeaderItem& item, std::string key) { item.setTitle(key); });
}
