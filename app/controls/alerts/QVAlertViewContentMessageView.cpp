/*
 * Holds an alert's message in a wrapping label, measures the height it needs at a given width and
 * places it inside the insets.
 */
#include "app/controls/alerts/QVAlertViewContentMessageView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"

std::shared_ptr<QVAlertViewContentMessageView> QVAlertViewContentMessageView::make() {
    return std::make_shared<QVAlertViewContentMessageView>();
}

QVAlertViewContentMessageView::QVAlertViewContentMessageView() {
    messageView_ = pf::Label::make();
    // Zero lifts the limit on lines, so a long message wraps.
    messageView_->setNumberOfLines(0);
    messageView_->setFont(qv_alertMessageFont());
    messageView_->setTextColor(qv_activeColor());
    messageView_->setTextAlignment(pf::TextAlignment::Center);
    messageView_->setBackgroundColor(pf::Color::clear());
    addSubview(messageView_);
}

void QVAlertViewContentMessageView::setMessage(std::string message) {
    messageView_->setText(std::move(message));
    setNeedsLayout();
}

// At width 280 the text gets 240; if it then measures 40.3 high, the result is 38 + 41 + 31 = 110.
// Rounding up keeps the last line from being cut.
double QVAlertViewContentMessageView::heightForWidth(double width) const {
    const double textWidth = std::max(0.0, width - 2 * kSideInset);
    const pf::Size text = messageView_->sizeThatFits({textWidth, std::numeric_limits<double>::max()});
    return topInset() + std::ceil(text.height) + kBottomInset;
}

// Uses the same insets as heightForWidth, and both must change together. The top one is virtual,
// so a subclass moves the text and grows the height at once.
void QVAlertViewContentMessageView::layoutSubviews() {
    const pf::Rect b = bounds();
    messageView_->setFrame(pf::Rect::make(b.minX() + kSideInset, b.minY() + topInset(),
                                          std::max(0.0, b.width() - 2 * kSideInset),
                                          std::max(0.0, b.height() - topInset() - kBottomInset)));
}
