#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVEnum.h"
#include "app/menu/model/QVMenuItem.h"
#include "platform/foundation/Result.h"

namespace pf {
class AlertController;
class AlertAction;
}  // namespace pf

// How an action row asks before it runs: in an action sheet or an alert (the platform's alert
// styles of the same numbers). Written by field name in menu files.
MV_ENUM(QVMenuActionItemStyle, QVMenuActionItemStyleActionSheet, QVMenuActionItemStyleAlert)

// A row that runs an action of its screen's model: the model's handler named by the row's key,
// spaces removed, followed by "ActionTriggered", with the first character in lower case (key
// "resetToolTips" runs `resetToolTipsActionTriggered`). The screen's model checks every action
// row against its handlers when its file loads, so a missing handler is an error of the file,
// never a failure after the user has confirmed.
//
// With a `style` the row first asks for confirmation: an action sheet shows `alertMessage` (else
// the title) above its buttons; an alert shows `alertTitle` (else the title) with `alertMessage`
// below. The main button (destructive when `destructive`) comes first and runs the action, the
// cancel button only closes. Texts given in the file are keys of the "LocalizableMenus" table,
// stored localized; the buttons default to "OK" and "Cancel" of the "Localizable" table.
class QVMenuActionItem : public QVMenuItem {
    PF_CLASS(QVMenuActionItem, QVMenuItem)
public:
    PF_PROPERTY(bool, centered, Centered, false)
    PF_READONLY_PROPERTY(bool, destructive, Destructive, false)
    PF_READONLY_PROPERTY(std::optional<QVMenuActionItemStyle>, style, Style)

    QVMenuActionItem();

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(const std::optional<std::string>& key) { setLocalized("title", title_, key); }
    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    void setAlertTitle(const std::optional<std::string>& key) { setLocalized("alertTitle", alertTitle_, key); }
    const std::optional<std::string>& alertMessage() const { return alertMessage_; }
    void setAlertMessage(const std::optional<std::string>& key) { setLocalized("alertMessage", alertMessage_, key); }
    const std::string& cancelButtonTitle() const { return cancelButtonTitle_; }
    void setCancelButtonTitle(const std::string& key);
    const std::string& actionButtonTitle() const { return actionButtonTitle_; }
    void setActionButtonTitle(const std::string& key);

    // The name of the handler the row runs; none without a key.
    std::optional<std::string> actionHandlerName() const;
    // Runs the handler on the screen's model; an error when the row has no model or the model no
    // such handler (which a loaded screen rules out).
    pf::Status performAction();

    // A new confirmation for every call; null without a style.
    std::shared_ptr<pf::AlertController> actionAlertController();
    std::optional<std::string> titleForCurrentStyle() const;
    std::optional<std::string> messageForCurrentStyle() const;
    // The main button posts "Alert.Perform Action" and then runs the action (nothing once the row
    // is gone); the cancel button posts "Alert.Cancel".
    std::shared_ptr<pf::AlertAction> createAlertMainAction();
    std::shared_ptr<pf::AlertAction> createAlertCancelAction() const;

    std::string cellClassName() const override { return "QVMenuActionCell"; }

    static void describe(pf::ClassDescription<QVMenuActionItem>& d);

private:
    void setLocalized(std::string_view key, std::optional<std::string>& slot, const std::optional<std::string>& text);

    std::optional<std::string> title_, alertTitle_, alertMessage_;
    std::string cancelButtonTitle_, actionButtonTitle_;
};
