#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/menu/appearance/QVQuarvelMenuFont.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/Model.h"

class QVMenuModel;
class QVMenuSection;

// One row of a settings-menu screen, read from the screen's menu file by property name. The
// file's "type" names the row's class among the registered menu item classes; a name that is no
// such class (or, where a section is read, not a section) is an error whose message names the
// class found, the type and the class expected. Defaults are set when the object is made, before
// the file's values arrive: text size and row height follow the main screen (phones, 1024- and
// 1366-point screens).
//
// `menuModel` and `parentSection` are weak back-references that the screen's model sets when it
// takes its sections in; `keyPath` derives from them and names the row in events.
class QVMenuItem : public pf::Model {
    PF_CLASS(QVMenuItem, pf::Model)
public:
    PF_PROPERTY(std::optional<std::string>, key, Key)
    // Colours are hex strings in files; a value that is no colour gives none.
    PF_PROPERTY(std::optional<pf::Color>, backgroundColor, BackgroundColor)
    PF_PROPERTY(std::optional<pf::Color>, foregroundColor, ForegroundColor)
    PF_PROPERTY(QVQuarvelMenuFont, font, Font, QVQuarvelMenuFontLight)
    PF_PROPERTY(double, fontSize, FontSize, 16)
    // 0 lets the row size itself.
    PF_PROPERTY(double, height, Height, 44)
    PF_PROPERTY(bool, enabled, Enabled, true)

    QVMenuItem();

    std::shared_ptr<QVMenuModel> menuModel() const { return menuModel_.lock(); }
    void setMenuModel(const std::shared_ptr<QVMenuModel>& model) { menuModel_ = model; }
    std::shared_ptr<QVMenuSection> parentSection() const { return parentSection_.lock(); }
    void setParentSection(const std::shared_ptr<QVMenuSection>& section) { parentSection_ = section; }

    // "<section key path>.<key>"; the key alone without a parent section; the parent's key path
    // for a row without key.
    std::string keyPath() const;

    // The name of the cell class that draws the row. The base class has none: asking it raises
    // the abstract-method assertion.
    virtual std::string cellClassName() const;

    // The class a dictionary of a menu file is read as when `expected` is asked for: `expected`
    // without "type", else the registered class the type names, which must be `expected` or
    // derive from it.
    static pf::Result<const pf::Class*> classForParsingJSONDictionary(const pf::Class& expected,
                                                                      const pf::Dictionary& json);

    static void describe(pf::ClassDescription<QVMenuItem>& d);

private:
    std::weak_ptr<QVMenuModel> menuModel_;
    std::weak_ptr<QVMenuSection> parentSection_;
};

// Screen-dependent defaults of the menu: the entry for the main screen's height among phones
// (736 points and below), 1024- and 1366-point screens.
double qv_menuValueForScreen(double phone, double pad1024, double pad1366);
// The text size of the item base on the current screen (17 or 18 on 1024-point screens by the
// key window's split-screen mode).
double qv_menuItemDefaultFontSize();
// One device pixel of the main screen, in points.
double qv_menuOnePixel();
// The text of a key of the "LocalizableMenus" table; the key itself when it has no entry.
std::string qv_menuLocalizedString(std::string_view key);
