/*
 * Lays items out from left to right in two passes: the first adds up widths and counts flexible
 * spaces, the second places the views with each space's share. Both passes must measure alike, so
 * they use one helper. Style and tint meet in refreshColor.
 */
#include "platform/ui/widgets/Toolbar.h"

#include <algorithm>

namespace pf {

std::shared_ptr<Toolbar> Toolbar::make(const Rect& frame) {
    return std::make_shared<Toolbar>(frame);
}

Toolbar::Toolbar(const Rect& frame) : View(frame) {
    refreshColor();
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    // A view that has since moved to another superview is left there.
    for (const auto& view : itemViews_)
        if (view->superview().get() == this) view->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (auto view = item->view()) {
            addSubview(view);
            itemViews_.push_back(view);
        }
    }
    setNeedsLayout();
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    refreshColor();
}

void Toolbar::setBarTintColor(std::optional<Color> color) {
    barTint_ = color;
    refreshColor();
}

void Toolbar::refreshColor() {
    // The style is kept under a tint and shows again once the tint is cleared.
    setBackgroundColor(barTint_.value_or(barStyle_ == BarStyle::Black ? Color::grey(0.11) : Color::grey(0.97)));
}

Size Toolbar::sizeThatFits(Size size) const {
    return {size.width, DefaultHeight};
}

void Toolbar::layoutSubviews() {
    const Rect b = bounds();
    auto sizeOf = [](BarButtonItem& item) {
        auto view = item.view();
        Size s = view->bounds().size;
        // One missing dimension has both measured anew; the item's own width still overrides.
        if (s.width <= 0 || s.height <= 0) s = view->sizeThatFits({1e6, 1e6});
        if (item.width() > 0) s.width = item.width();
        return s;
    };
    double fixed = 0;
    int flexible = 0, placed = 0;
    for (const auto& item : items_) {
        switch (item->kind()) {
            case BarButtonItem::Kind::FlexibleSpace:
                ++flexible;
                break;
            case BarButtonItem::Kind::FixedSpace:
                fixed += item->width();
                break;
            default:
                fixed += sizeOf(*item).width;
                ++placed;
        }
    }
    // In a bar 320 wide, views of 40 and 60 around one flexible space make 100 + 32 + 8 = 140, so
    // the share is 180. The views start at 16 and 244, and the last ends at 304.
    fixed += 2 * Margin + Spacing * std::max(0, placed - 1);
    const double share = flexible > 0 ? std::max(0.0, b.width() - fixed) / flexible : 0;
    double x = b.minX() + Margin;
    bool first = true;
    for (const auto& item : items_) {
        switch (item->kind()) {
            case BarButtonItem::Kind::FlexibleSpace:
                x += share;
                break;
            case BarButtonItem::Kind::FixedSpace:
                x += item->width();
                break;
            default: {
                if (!first) x += Spacing;
                first = false;
                const Size s = sizeOf(*item);
                // A view that constraints place is left to them.
                if (item->view()->translatesAutoresizingMaskIntoConstraints())
                    item->view()->setFrame(Rect::make(x, b.minY() + (b.height() - s.height) / 2, s.width, s.height));
                // Advances for views placed by constraints too, which keeps their room free.
                x += s.width;
            }
        }
    }
}

}  // namespace pf
