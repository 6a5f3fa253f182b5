#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVEnum.h"
#include "app/menu/model/QVMenuItem.h"
#include "platform/foundation/Result.h"

class QVMTLLoader;
class QVMenuViewController;

// How a navigation row shows the arrow at its trailing edge: always the next arrow, never an
// arrow, or the selected-state arrow faded in while the row is selected. Written by field name in
// menu files.
MV_ENUM(QVMenuNavigationArrowMode, QVMenuNavigationArrowAlways, QVMenuNavigationArrowNever,
        QVMenuNavigationArrowSelected)

// A row that opens another menu screen: `target` names the screen's menu file and the stem of its
// model class ("<target>Model" when such a menu model class is registered, else QVMenuModel). The
// row is enabled exactly when it has a target, whatever the file says. Every press loads the
// target's file anew, so the next screen shows the settings as they are now. The title is a key
// of the "LocalizableMenus" table, stored localized.
class QVMenuNavigationItem : public QVMenuItem {
    PF_CLASS(QVMenuNavigationItem, QVMenuItem)
public:
    PF_READONLY_PROPERTY(QVMenuNavigationArrowMode, arrowMode, ArrowMode,
                         QVMenuNavigationArrowMode(QVMenuNavigationArrowAlways))

    QVMenuNavigationItem();

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(const std::optional<std::string>& key);

    const std::optional<std::string>& target() const { return target_; }
    // Also sets `enabled`, so that observers of the row's enabled look follow the target.
    void setTarget(const std::optional<std::string>& target);

    // Reads the target's menu file; the injector's loader unless one was given.
    const std::shared_ptr<QVMTLLoader>& modelLoader() const { return modelLoader_; }
    void setModelLoader(std::shared_ptr<QVMTLLoader> loader) { modelLoader_ = std::move(loader); }

    // The class the target's file is read into: "<target>Model" when that names a registered
    // class, which must then be a menu model, else QVMenuModel. An error for a class that is no
    // menu model ("Custom object class ... must be a subclass of QVMenuModel").
    pf::Result<const pf::Class*> targetModelClass() const;
    // A new menu screen over a newly loaded model of the target; null without a target; an error
    // when the target's file cannot be found or read, or its class is wrong.
    pf::Result<std::shared_ptr<QVMenuViewController>> targetViewController() const;

    std::string cellClassName() const override { return "QVMenuNavigationCell"; }

    // A value of "enabled" in the file does not count: the target decides.
    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVMenuNavigationItem>& d);

private:
    std::optional<std::string> title_, target_;
    std::shared_ptr<QVMTLLoader> modelLoader_;
};

// A navigation row of the menu's larger, lighter look (light italic, white, taller), drawn by the
// category cell that lights up while it is touched.
class QVMenuCategoryItem : public QVMenuNavigationItem {
    PF_CLASS(QVMenuCategoryItem, QVMenuNavigationItem)
public:
    QVMenuCategoryItem();
    std::string cellClassName() const override { return "QVMenuCategoryCell"; }
};
