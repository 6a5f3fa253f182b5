/*
 * Places two alert buttons side by side and routes each call to one of them by identifier. The
 * constructor stores both buttons in a map, which the text, action and layout methods read.
 * Identifiers other than Left and Right give no text and are otherwise ignored.
 */
#include "app/controls/alerts/QVAlertViewTwoButtonView.h"

#include "app/controls/alerts/QVAlertModel.h"
#include "app/foundation/appearance/QVPalette.h"

std::shared_ptr<QVAlertViewTwoButtonView> QVAlertViewTwoButtonView::make(QVCategory category) {
    return std::make_shared<QVAlertViewTwoButtonView>(category);
}

QVAlertViewTwoButtonView::QVAlertViewTwoButtonView(QVCategory category) : category_(category) {
    // One pressed colour serves both buttons, because each category colour is already the resting
    // colour of one of them.
    const pf::Color pressed = qv_alertTwoButtonsHighlightedBackgroundColor();
    buttons_[QVAlertButtonLeft] = qv_makeAlertButton(*qv_secondaryColorForCategory(category), pressed);
    buttons_[QVAlertButtonRight] = qv_makeAlertButton(*qv_colorForCategory(category), pressed);
    addSubview(buttons_[QVAlertButtonLeft]);
    addSubview(buttons_[QVAlertButtonRight]);
}

std::optional<std::string> QVAlertViewTwoButtonView::textForButton(std::uint64_t button) const {
    auto it = buttons_.find(button);
    if (it == buttons_.end()) return std::nullopt;
    return it->second->titleForState(pf::ControlStateNormal);
}

void QVAlertViewTwoButtonView::setTextForButton(std::optional<std::string> text, std::uint64_t button) {
    auto it = buttons_.find(button);
    if (it != buttons_.end()) it->second->setTitle(std::move(text), pf::ControlStateNormal);
}

// The action is moved into the button's own closure, so it lives as long as that registration and
// needs nothing from this view.
void QVAlertViewTwoButtonView::addActionToButton(std::function<void()> action, std::uint64_t button) {
    auto it = buttons_.find(button);
    if (it == buttons_.end()) return;
    it->second->addAction([action = std::move(action)](pf::Control&, pf::Event*) { action(); },
                          pf::ControlEventTouchUpInside);
}

void QVAlertViewTwoButtonView::layoutSubviews() {
    const pf::Rect b = bounds();
    const double half = b.width() / 2;
    // Unlike the three-button stack, which gives its buttons a fixed height, both buttons take the
    // full height of the view. At a width of 375 each is 187.5 wide, and Right starts at 187.5.
    buttons_[QVAlertButtonLeft]->setFrame(pf::Rect::make(b.minX(), b.minY(), half, b.height()));
    buttons_[QVAlertButtonRight]->setFrame(pf::Rect::make(b.minX() + half, b.minY(), b.width() - half, b.height()));
}
