/*
 * Holds an alert choice: its title, style, handler and enabled state, with an observer told of
 * changes to that state.
 */
#include "platform/ui/controllers/AlertAction.h"

namespace pf {

std::shared_ptr<AlertAction> AlertAction::make(std::string title, AlertActionStyle style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

AlertAction::AlertAction(std::string title, AlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

void AlertAction::setEnabled(bool enabled) {
    // Setting the same value again does not call the observer, which otherwise runs after enabled_
    // is updated.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabledObserver_) enabledObserver_();
}

void AlertAction::perform() {
    if (handler_) handler_(*this);
}

}  // namespace pf
