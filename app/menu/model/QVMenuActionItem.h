#pragma once

#include <optional>
#include <string>

#include "app/menu/appearance/QVMenuPalette.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/model/QVMenuModel.h"

// A row that runs an action of its screen's model: the model's handler named by the row's key,
// spaces removed, followed by "ActionTriggered", with the first character in lower case (key
// "resetToolTips" runs `resetToolTipsActionTriggered`). The screen's model checks every action
// row against its handlers when its file loads, so a missing handler is an error of the file,
// never a failure after the user has confirmed. The title is a key of the "LocalizableMenus"
// table, stored localized.
class QVMenuActionItem : public QVMenuItem {
    PF_CLASS(QVMenuActionItem, QVMenuItem)
public:
    PF_PROPERTY(bool, centered, Centered, false)

    QVMenuActionItem() { setForegroundColor(qv_quarvelMenuSettingsActionTextColor()); }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(const std::optional<std::string>& key) {
        std::optional<std::string> localized;
        if (key) localized = qv_menuLocalizedString(*key);
        changeValue("title", [&] { title_ = std::move(localized); });
    }

    // The name of the handler the row runs; none without a key.
    std::optional<std::string> actionHandlerName() const {
        if (!key() || key()->empty()) return std::nullopt;
        return qv_selectorNameWithPrefix(*key(), "ActionTriggered");
    }
    // Runs the handler on the screen's model; an error when the row has no model or the model no
    // such handler (which a loaded screen rules out).
    pf::Status performAction() {
        auto model = menuModel();
        auto handler = actionHandlerName();
        if (!model || !handler || !model->objectClass().hasHandler(*handler))
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "Menu must implement action action handler for item: " + key().value_or("(no key)"));
        auto result = model->perform(*handler);
        if (!result) return result.error();
        return {};
    }

    std::string cellClassName() const override { return "QVMenuActionCell"; }

    static void describe(pf::ClassDescription<QVMenuActionItem>& d) {
        d.field(
            "title", [](const QVMenuActionItem& item) { return item.title(); },
            [](QVMenuActionItem& item, std::optional<std::string> key) { item.setTitle(key); });
    }

private:
    std::optional<std::string> title_;
};
