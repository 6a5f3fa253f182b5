#pragma once

#include <optional>
#include <string>

#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/localization/QVError.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuItem.h"
#include "app/menu/model/QVMenuItemWithValue.h"

// A paragraph of text in the description colours. The text is a key of the "LocalizableMenus"
// table, looked up on every assignment (from the file, a binding or code). Its value travels as a
// string; another kind is refused. The row sizes itself; its line height and text size follow
// the screen (on 1024-point screens the text size follows the key window's split-screen mode).
class QVMenuDescriptionItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuDescriptionItem, QVMenuItem)
public:
    PF_PROPERTY(double, lineHeight, LineHeight, 17)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    QVMenuDescriptionItem() {
        setHeight(0);
        setForegroundColor(qv_quarvelMenuDescriptionTextColor());
        setBackgroundColor(qv_quarvelMenuDescriptionBackgroundColor());
        setLineHeight(qv_menuValueForScreen(17, 17, 24));
        double pad1024 = 16;
        if (auto window = qv_keyWindow()) {
            pf::Dictionary table;
            table.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModeFullScreen)), pf::Value(16.0));
            table.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModeLandscape70Percent)), pf::Value(16.0));
            table.set(qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait40Percent)), pf::Value(15.0));
            pad1024 = qv_floatForSplitScreenMode(*window, table);
        }
        setFontSize(qv_menuValueForScreen(14, pad1024, 18));
    }

    const std::optional<std::string>& text() const { return text_; }
    void setText(const std::optional<std::string>& key) {
        std::optional<std::string> localized;
        if (key) localized = qv_menuLocalizedString(*key);
        changeValue("text", [&] { text_ = std::move(localized); });
    }

    pf::Value itemValue() const override { return text() ? pf::Value(*text()) : pf::Value(); }
    pf::Status setItemValue(const pf::Value& value) override {
        if (value.isNil()) {
            setText(std::nullopt);
            return {};
        }
        const std::string* key = value.asString();
        if (!key)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "A description takes a string, not " + value.description());
        setText(*key);
        return {};
    }
    std::string cellClassName() const override { return "QVMenuDescriptionCell"; }

    static void describe(pf::ClassDescription<QVMenuDescriptionItem>& d) {
        d.field(
             "text", [](const QVMenuDescriptionItem& item) { return item.text(); },
             [](QVMenuDescriptionItem& item, std::optional<std::string> key) { item.setText(key); })
            .property("itemValue", [](const QVMenuDescriptionItem& item) { return item.itemValue(); })
            .dependentKey("itemValue", {"text"});
    }

private:
    std::optional<std::string> text_;
};
