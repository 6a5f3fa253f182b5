/*
 * Shows one alert button and answers for it by identifier. The constructor creates the button, the
 * text and action methods pass on calls made for QVAlertButtonTop, and layoutSubviews() stretches
 * the button over the view. Other identifiers are ignored, so a caller can use the same calls on
 * views with more buttons.
 */
#include "app/controls/alerts/QVAlertViewSingleButtonView.h"

#include "app/controls/alerts/QVAlertModel.h"
#include "app/foundation/appearance/QVPalette.h"

std::shared_ptr<QVAlertViewSingleButtonView> QVAlertViewSingleButtonView::make(QVCategory category) {
    return std::make_shared<QVAlertViewSingleButtonView>(category);
}

QVAlertViewSingleButtonView::QVAlertViewSingleButtonView(QVCategory category) : category_(category) {
    button_ = qv_makeAlertButton(*qv_secondaryColorForCategory(category), *qv_colorForCategory(category));
    addSubview(button_);
}

std::optional<std::string> QVAlertViewSingleButtonView::textForButton(std::uint64_t button) const {
    if (button != QVAlertButtonTop) return std::nullopt;
    return button_->titleForState(pf::ControlStateNormal);
}

void QVAlertViewSingleButtonView::setTextForButton(std::optional<std::string> text, std::uint64_t button) {
    if (button == QVAlertButtonTop) button_->setTitle(std::move(text), pf::ControlStateNormal);
}

// The stored closure drops the control and event arguments, so the caller's action takes none. It
// runs on a touch released inside the button.
void QVAlertViewSingleButtonView::addActionToButton(std::function<void()> action, std::uint64_t button) {
    if (button != QVAlertButtonTop) return;
    button_->addAction([action = std::move(action)](pf::Control&, pf::Event*) { action(); },
                       pf::ControlEventTouchUpInside);
}

void QVAlertViewSingleButtonView::layoutSubviews() {
    button_->setFrame(bounds());
}
