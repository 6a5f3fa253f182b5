/*
 * Shows a section title as a label on a grey band, laid out again from the bounds on each layout
 * pass.
 */
#include "platform/ui/containers/TableViewHeaderFooterView.h"

#include <algorithm>

#include "platform/ui/containers/TableViewCell.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

TableViewHeaderFooterView::TableViewHeaderFooterView(const Rect& frame)
    : CollectionReusableView(frame), textLabel_(Label::make()) {
    setBackgroundColor(Color::grey(0.94));
    textLabel_->setFont(Font::defaultFont(13));
    textLabel_->setTextColor(Color::grey(0.43));
    addSubview(textLabel_);
}

void TableViewHeaderFooterView::layoutSubviews() {
    const Rect b = bounds();
    // Shares the cell's inset so titles line up with row text; the clamp avoids a negative width
    // below 30.
    textLabel_->setFrame(
        Rect::make(TableViewCell::TextInset, 0, std::max(0.0, b.width() - 2 * TableViewCell::TextInset), b.height()));
}

}  // namespace pf
