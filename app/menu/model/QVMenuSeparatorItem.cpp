/*
 * Sets the strip's starting look; a section then replaces height and colour.
 */
#include "app/menu/model/QVMenuSeparatorItem.h"

QVMenuSeparatorItem::QVMenuSeparatorItem() {
    setHeight(1);
    setBackgroundColor(pf::Color::clear());
    setEnabled(false);
}
