#pragma once

#include <optional>
#include <string>

#include "app/foundation/localization/QVError.h"
#include "app/menu/model/QVMenuItem.h"
#include "app/menu/model/QVMenuItemWithValue.h"

// An on/off row: a title (a key of the "LocalizableMenus" table, stored localized) beside a
// switch. Its value travels as a number (a boolean); a value of any other kind is refused.
class QVMenuSwitchItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuSwitchItem, QVMenuItem)
public:
    PF_PROPERTY(bool, value, Value, false)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(const std::optional<std::string>& key) {
        std::optional<std::string> localized;
        if (key) localized = qv_menuLocalizedString(*key);
        changeValue("title", [&] { title_ = std::move(localized); });
    }

    pf::Value itemValue() const override { return pf::Value(value()); }
    pf::Status setItemValue(const pf::Value& value) override {
        if (!value.isNumber())
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "A switch takes a number, not " + value.description());
        setValue(value.boolValue());
        return {};
    }
    std::string cellClassName() const override { return "QVMenuSwitchCell"; }

    static void describe(pf::ClassDescription<QVMenuSwitchItem>& d) {
        d.field(
             "title", [](const QVMenuSwitchItem& item) { return item.title(); },
             [](QVMenuSwitchItem& item, std::optional<std::string> key) { item.setTitle(key); })
            .property("itemValue", [](const QVMenuSwitchItem& item) { return item.itemValue(); })
            .dependentKey("itemValue", {"value"});
    }

private:
    std::optional<std::string> title_;
};
