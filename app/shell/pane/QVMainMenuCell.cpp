/*
 * Wraps one cell view that fills the content view at each layout and receives the disabled state.
 */
#include "app/shell/pane/QVMainMenuCell.h"

QVMainMenuCell::QVMainMenuCell(const pf::Rect& frame) : pf::TableViewCell(frame) {
    setup();
}

void QVMainMenuCell::setup() {
    setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    setBackgroundColor(pf::Color::clear());
    // A repeated setup keeps the existing view instead of stacking a second one.
    if (!cellView_) {
        cellView_ = QVMainMenuCellView::make();
        contentView()->addSubview(cellView_);
    }
}

void QVMainMenuCell::setDisabled(bool disabled) {
    disabled_ = disabled;
    cellView_->setDisabled(disabled);
}

void QVMainMenuCell::layoutSubviews() {
    pf::TableViewCell::layoutSubviews();
    cellView_->setFrame(contentView()->bounds());
}
