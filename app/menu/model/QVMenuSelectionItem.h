#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/menu/model/QVMenuItemWithValue.h"
#include "app/menu/model/QVMenuNavigationItem.h"

// A row that shows the value of a setting in force, as text beside its arrow, and opens the
// options screen named by its target, where the value is chosen. Its value is whatever the bound
// property holds (the text forms of settings, such as the sessions settings'
// `presentableCapacity`); any kind is taken.
class QVMenuSelectionItem : public QVMenuNavigationItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuSelectionItem, QVMenuNavigationItem)
public:
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    pf::Value itemValue() const override { return itemValue_; }
    pf::Status setItemValue(const pf::Value& value) override {
        changeValue("itemValue", [&] { itemValue_ = value; });
        return {};
    }
    std::string cellClassName() const override { return "QVMenuSelectionCell"; }

    static void describe(pf::ClassDescription<QVMenuSelectionItem>& d) {
        d.property("itemValue", [](const QVMenuSelectionItem& item) { return item.itemValue(); });
    }

private:
    pf::Value itemValue_;
};

// One option of an options screen: the fixed `value` it stands for, and the value of the setting
// in force (`itemValue`, bound to the setting like the selection row that opened the screen).
// Choosing the option writes its value into `itemValue`, which the binding carries to the
// setting. The title is a key of the "LocalizableMenus" table, stored localized.
class QVMenuSelectionOptionItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuSelectionOptionItem, QVMenuItem)
public:
    PF_READONLY_PROPERTY(pf::Value, value, Value)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    virtual std::optional<std::string> title() const { return title_; }
    void setTitle(const std::optional<std::string>& key) {
        std::optional<std::string> localized;
        if (key) localized = qv_menuLocalizedString(*key);
        changeValue("title", [&] { title_ = std::move(localized); });
    }

    pf::Value itemValue() const override { return itemValue_; }
    pf::Status setItemValue(const pf::Value& value) override {
        changeValue("itemValue", [&] { itemValue_ = value; });
        return {};
    }
    // Whether the setting holds this option's value now.
    bool isChosen() const { return !value().isNil() && value() == itemValue_; }
    std::string cellClassName() const override { return "QVMenuSelectionOptionCell"; }

    static void describe(pf::ClassDescription<QVMenuSelectionOptionItem>& d) {
        d.field(
             "title", [](const QVMenuSelectionOptionItem& item) { return item.title_; },
             [](QVMenuSelectionOptionItem& item, std::optional<std::string> key) { item.setTitle(key); })
            .property("itemValue", [](const QVMenuSelectionOptionItem& item) { return item.itemValue(); });
    }

private:
    std::optional<std::string> title_;
    pf::Value itemValue_;
};

// An option of the unsaved-sessions capacity screen: its value is a number of sessions, and its
// title comes from that number on every read ("Unlimited" for 2147483647, else "%lu Unsaved
// sessions" of the "Localizable" table); a title in the file is not used. A value that is no
// whole number of zero or more refuses the file.
class QVMenuCapacitySelectionOptionItem : public QVMenuSelectionOptionItem {
    PF_CLASS(QVMenuCapacitySelectionOptionItem, QVMenuSelectionOptionItem)
public:
    std::optional<std::string> title() const override;
    // The option's number of sessions.
    std::uint64_t capacity() const { return value().uintValue(); }

    pf::Status didLoad() override;
};
