/*
 * Stores what a navigation bar shows for one controller. Each setter replaces its value and then
 * calls changed(), which runs the observer, if one is set, before the setter returns. Values are
 * not compared first, so setting the same one again also notifies.
 */
#include "platform/ui/containers/NavigationItem.h"

namespace pf {

std::shared_ptr<NavigationItem> NavigationItem::make(std::string title) {
    return std::make_shared<NavigationItem>(std::move(title));
}

void NavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    left_ = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    right_ = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    right_.clear();
    // A null item leaves the list empty, so the right side is cleared and rightBarButtonItem()
    // gives null.
    if (item) right_.push_back(std::move(item));
    changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    changed();
}

void NavigationItem::setBackTitle(std::optional<std::string> title) {
    backTitle_ = std::move(title);
    changed();
}

}  // namespace pf
