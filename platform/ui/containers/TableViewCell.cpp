/*
 * Lays out a table row and works out the height it needs. On placing a cell the table sets its
 * separator and, for automatic heights, stores the answer of sizeThatFits as the row's height. The
 * label stays null until textLabel is first called, so sizing and layout both test for it.
 */
#include "platform/ui/containers/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/widgets/Label.h"

namespace pf {

TableViewCell::TableViewCell(const Rect& frame) : CollectionViewCell(frame) {
    setBackgroundColor(Color::white());
    separator_ = View::make();
    separator_->setBackgroundColor(Color::grey(0.78));
    separator_->setHidden(true);
    addSubview(separator_);
    // Called although the field already has this value, because the setter also creates the
    // selected background.
    setSelectionStyle(TableViewCellSelectionStyle::Default);
}

// Even a call meant only to read creates the label, which can switch sizeThatFits to its text
// branch.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::make();
        textLabel_->setNumberOfLines(0);
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    if (style == TableViewCellSelectionStyle::None) {
        setSelectedBackgroundView(nullptr);
    } else {
        auto background = View::make();
        background->setBackgroundColor(Color::grey(0.85));
        setSelectedBackgroundView(background);
    }
}

void TableViewCell::setSeparatorVisible(bool visible) {
    separator_->setHidden(!visible);
}

Size TableViewCell::sizeThatFits(Size size) const {
    if (contentView()->hasConstraintsInSubtree()) {
        // Content laid out by constraints decides the height at the table's width.
        const Size fitting =
            systemLayoutSizeFittingSize({size.width, 0}, LayoutPriorityRequired, LayoutPriorityFittingSizeLevel);
        return {size.width, std::ceil(fitting.height)};
    }
    // At width 320 the text gets 290. Text 20 high gives 42, raised to 44; text 40.3 high gives
    // 62.3, rounded up to 63.
    if (textLabel_) {
        const double width = std::max(0.0, size.width - 2 * TextInset);
        const double text = textLabel_->sizeThatFits({width, 1e6}).height;
        return {size.width, std::max(MinimumHeight, std::ceil(text + 2 * VerticalPadding))};
    }
    // Subviews count with their present frames. A lowest edge at 30 gives 30, as the minimum
    // applies only when nothing reaches below 0.
    double bottom = 0;
    for (const auto& sub : contentView()->subviews()) bottom = std::max(bottom, sub->frame().maxY());
    return {size.width, bottom > 0 ? std::ceil(bottom) : MinimumHeight};
}

void TableViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const Rect b = bounds();
    if (textLabel_)
        textLabel_->setFrame(Rect::make(TextInset, 0, std::max(0.0, b.width() - 2 * TextInset), b.height()));
    separator_->setFrame(Rect::make(TextInset, b.height() - 0.5, std::max(0.0, b.width() - TextInset), 0.5));
    // Repeated on each layout, so that subviews added since do not cover the line.
    bringSubviewToFront(separator_.get());
}

}  // namespace pf
