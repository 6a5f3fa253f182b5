/*
 * Holds a title and a text value, and offers the value in the generic form that QVMenuModel uses
 * to bind rows to target properties. A change of the text also counts as a change of the generic
 * value, which is what carries it to the target.
 */
#pragma once

#include <optional>
#include <string>

#include "app/foundation/localization/QVError.h"
#include "app/menu/model/QVMenuItem.h"
#include "app/menu/model/QVMenuItemWithValue.h"

// A row with a title on the left (a key of the "LocalizableMenus" table, stored localized) and a
// value text, shown as it stands. Its value travels as a string; another kind is refused.
class QVMenuLabelItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuLabelItem, QVMenuItem)
public:
    PF_PROPERTY(std::optional<std::string>, value, Value)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    const std::optional<std::string>& title() const { return title_; }
    // Takes a table key but stores the text found for it, so the getter does not return what was
    // passed in. Passing the getter's result back would look up the displayed text as a key.
    void setTitle(const std::optional<std::string>& key) {
        std::optional<std::string> localized;
        if (key) localized = qv_menuLocalizedString(*key);
        changeValue("title", [&] { title_ = std::move(localized); });
    }

    pf::Value itemValue() const override { return value() ? pf::Value(*value()) : pf::Value(); }
    // Nil clears the text and succeeds, so a target property without a value can still be bound; a
    // number is refused and the old text stays.
    pf::Status setItemValue(const pf::Value& value) override {
        if (value.isNil()) {
            setValue(std::nullopt);
            return {};
        }
        const std::string* text = value.asString();
        if (!text)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "A label takes a string, not " + value.description());
        setValue(*text);
        return {};
    }
    std::string cellClassName() const override { return "QVMenuLabelCell"; }

    // The dependent key makes setValue notify observers of "itemValue" too. Without it the model's
    // row-to-target observation would miss changes made through the text property.
    static void describe(pf::ClassDescription<QVMenuLabelItem>& d) {
        d.field(
             "title", [](const QVMenuLabelItem& item) { return item.title(); },
             [](QVMenuLabelItem& item, std::optional<std::string> key) { item.setTitle(key); })
            .property("itemValue", [](const QVMenuLabelItem& item) { return item.itemValue(); })
            .dependentKey("itemValue", {"value"});
    }

private:
    std::optional<std::string> title_;
};
