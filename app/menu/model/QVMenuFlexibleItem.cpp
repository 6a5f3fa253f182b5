/*
 * Replaces the height, background and enabled state that the base class gives a row.
 */
#include "app/menu/model/QVMenuFlexibleItem.h"

QVMenuFlexibleItem::QVMenuFlexibleItem() {
    setHeight(0);
    setBackgroundColor(pf::Color::clear());
    setEnabled(false);
}
