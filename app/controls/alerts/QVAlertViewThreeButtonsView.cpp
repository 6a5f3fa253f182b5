/*
 * Stacks three alert buttons and routes each call to one of them by identifier. The constructor
 * fills the map that the text, action and layout methods then look up. An identifier outside the
 * map gives no text and is otherwise ignored.
 */
#include "app/controls/alerts/QVAlertViewThreeButtonsView.h"

#include "app/controls/alerts/QVAlertModel.h"
#include "app/foundation/appearance/QVPalette.h"

std::shared_ptr<QVAlertViewThreeButtonsView> QVAlertViewThreeButtonsView::make(QVCategory category) {
    return std::make_shared<QVAlertViewThreeButtonsView>(category);
}

QVAlertViewThreeButtonsView::QVAlertViewThreeButtonsView(QVCategory category) : category_(category) {
    // The constructor and layoutSubviews() list the same three identifiers and must stay in step,
    // as layout dereferences the map entry of each one.
    for (std::uint64_t id : {QVAlertButtonTop, QVAlertButtonMiddle, QVAlertButtonBottom}) {
        auto button = qv_makeAlertButton(*qv_secondaryColorForCategory(category), *qv_colorForCategory(category));
        addSubview(button);
        buttons_[id] = button;
    }
}

std::optional<std::string> QVAlertViewThreeButtonsView::textForButton(std::uint64_t button) const {
    auto it = buttons_.find(button);
    if (it == buttons_.end()) return std::nullopt;
    return it->second->titleForState(pf::ControlStateNormal);
}

void QVAlertViewThreeButtonsView::setTextForButton(std::optional<std::string> text, std::uint64_t button) {
    auto it = buttons_.find(button);
    if (it != buttons_.end()) it->second->setTitle(std::move(text), pf::ControlStateNormal);
}

void QVAlertViewThreeButtonsView::addActionToButton(std::function<void()> action, std::uint64_t button) {
    auto it = buttons_.find(button);
    if (it == buttons_.end()) return;
    it->second->addAction([action = std::move(action)](pf::Control&, pf::Event*) { action(); },
                          pf::ControlEventTouchUpInside);
}

void QVAlertViewThreeButtonsView::layoutSubviews() {
    const pf::Rect b = bounds();
    // Each step adds one button height and one gap: for a height h the tops lie at 0, h + 1 and 2h
    // + 2 from the upper edge. The last button thus ends at 3h + 2, which is exactly
    // preferredHeight().
    double y = b.minY();
    for (std::uint64_t id : {QVAlertButtonTop, QVAlertButtonMiddle, QVAlertButtonBottom}) {
        buttons_[id]->setFrame(pf::Rect::make(b.minX(), y, b.width(), kButtonHeight));
        y += kButtonHeight + kGap;
    }
}
