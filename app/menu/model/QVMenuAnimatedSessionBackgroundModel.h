#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/export/QVAnimatedSessionBackgroundType.h"
#include "app/menu/model/QVMenuModel.h"
#include "app/menu/model/QVMenuSelectionItem.h"

class QVAnimatedSessionSettings;

// The screen on which the user picks the animated session's background
// ("QVMenuAnimatedSessionBackground"). Its options reach the animated-session settings through
// key paths that begin with "settings" (their `backgroundType`).
class QVMenuAnimatedSessionBackgroundModel : public QVMenuModel {
    PF_CLASS(QVMenuAnimatedSessionBackgroundModel, QVMenuModel)
public:
    // Injected when the file loads, unless given before.
    const std::shared_ptr<QVAnimatedSessionSettings>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<QVAnimatedSessionSettings> settings) { settings_ = std::move(settings); }

    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVMenuAnimatedSessionBackgroundModel>& d);

private:
    std::shared_ptr<QVAnimatedSessionSettings> settings_;
};

// One background of that screen: its "value" in the file is the field name of a background type
// ("QVAnimatedSessionBackgroundTypeDarkColor"), and its title is that type's localized title
// whatever the file's "title" says. A value that names no background type refuses the file.
class QVMenuAnimatedSessionBackgroundSelectionOptionItem : public QVMenuSelectionOptionItem {
    PF_CLASS(QVMenuAnimatedSessionBackgroundSelectionOptionItem, QVMenuSelectionOptionItem)
public:
    std::optional<std::string> title() const override;
    std::optional<QVAnimatedSessionBackgroundType> backgroundType() const {
        return value().structValue<QVAnimatedSessionBackgroundType>();
    }
    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVMenuAnimatedSessionBackgroundSelectionOptionItem>& d);
};
