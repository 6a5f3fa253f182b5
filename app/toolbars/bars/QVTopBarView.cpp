/*
 * Places a list of buttons at equal gaps along one axis of the bar and centres them on the other.
 * Changing the buttons or the edge spacing only marks the view as needing layout; the positions
 * are worked out in layoutSubviews, which picks the row or the column from the current traits.
 * Both directions share the same gap count.
 */
#include "app/toolbars/bars/QVTopBarView.h"

#include <cmath>

std::shared_ptr<QVTopBarView> QVTopBarView::initWithButtons(Buttons buttons) {
    auto view = std::make_shared<QVTopBarView>(pf::Rect::zero());
    view->setButtons(std::move(buttons));
    return view;
}

void QVTopBarView::setButtons(Buttons buttons) {
    for (const auto& button : buttons_)
        if (button) button->removeFromSuperview();
    buttons_ = std::move(buttons);
    for (const auto& button : buttons_)
        if (button) addSubview(button);
    setNeedsLayout();
}

void QVTopBarView::setEdgeSpacing(bool edgeSpacing) {
    edgeSpacing_ = edgeSpacing;
    setNeedsLayout();
}

void QVTopBarView::layoutSubviews() {
    QVTransparentView::layoutSubviews();
    qv_verticalRegular(
        traitCollection(), [this] { equallySpaceButtonsPortrait(); }, [this] { equallySpaceButtonsLandscape(); });
}

// Gaps that share the free space: three buttons have 2 between them, or 4 with edge spacing. A
// single button without edge spacing gives 0, which the callers must not divide by.
double QVTopBarView::gapCount() const {
    const double n = static_cast<double>(buttons_.size());
    return edgeSpacing_ ? n + 1 : n - 1;
}

void QVTopBarView::equallySpaceButtonsPortrait() {
    if (buttons_.empty()) return;
    double widths = 0;
    for (const auto& button : buttons_) widths += button->frame().size.width;
    const double g = gapCount();
    // One button without edge gaps has no gap to share: it stays at the leading end.
    const double gap = g > 0 ? (bounds().size.width - widths) / g : 0;
    // x is the centre of the current button. Three 40-point buttons in a width of 320 leave 200
    // points: without edge spacing the gap is 100 and the centres are 20, 160 and 300; with it the
    // gap is 50 and the centres are 70, 160 and 250.
    double x = buttons_.front()->frame().size.width / 2 + (edgeSpacing_ ? gap : 0);
    const double y = std::round(bounds().size.height / 2);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Only the placed centre is rounded; x keeps its fraction, so rounding errors don't add up
        // along the row.
        buttons_[i]->setCenter(pf::Point{std::round(x), y});
        buttons_[i]->setAutoresizingMask(pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleRightMargin);
        if (i + 1 < buttons_.size())
            x += gap + buttons_[i]->frame().size.width / 2 + buttons_[i + 1]->frame().size.width / 2;
    }
}

void QVTopBarView::equallySpaceButtonsLandscape() {
    if (buttons_.empty()) return;
    double heights = 0;
    for (const auto& button : buttons_) heights += button->frame().size.height;
    const double g = gapCount();
    const double gap = g > 0 ? (bounds().size.height - heights) / g : 0;
    double y = buttons_.back()->frame().size.height / 2 + (edgeSpacing_ ? gap : 0);
    const double x = std::round(bounds().size.width / 2);
    // Walks from the last button, at the top, to the first. The test runs before the decrement, so
    // the unsigned index stops after 0 instead of wrapping.
    for (std::size_t i = buttons_.size(); i-- > 0;) {
        buttons_[i]->setCenter(pf::Point{x, std::round(y)});
        buttons_[i]->setAutoresizingMask(pf::AutoresizingFlexibleTopMargin | pf::AutoresizingFlexibleBottomMargin);
        if (i > 0) y += gap + buttons_[i]->frame().size.height / 2 + buttons_[i - 1]->frame().size.height / 2;
    }
}
