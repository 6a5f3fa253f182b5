#pragma once

#include <memory>
#include <string>

#include "app/foundation/localization/QVLocalizationTable.h"
#include "platform/runtime/ClassDescription.h"

// The application's five string tables, each made on first read from the main bundle and kept.
// One object serves the whole run: the class registers itself with the injector as a singleton.
class QVLocalizationTables : public pf::Object {
    PF_CLASS(QVLocalizationTables, pf::Object)
public:
    // "Localizable": alerts, the main screen, camera, photo drawer, export, projects, enumerations.
    std::shared_ptr<QVLocalizationTable> defaultTable();
    // "LocalizableMenus": the settings menu, sharers' names, the intro, the tutorials catalog.
    std::shared_ptr<QVLocalizationTable> menusTable();
    // "LocalizableHelp": help documents.
    std::shared_ptr<QVLocalizationTable> helpTable();
    // "LocalizableFeatures": features, tools, categories, presets and editing steps.
    std::shared_ptr<QVLocalizationTable> featuresTable();
    // "LocalizableToolTips": tool tips.
    std::shared_ptr<QVLocalizationTable> toolTipsTable();

    void setDefaultTable(std::shared_ptr<QVLocalizationTable> table) { default_ = std::move(table); }
    void setMenusTable(std::shared_ptr<QVLocalizationTable> table) { menus_ = std::move(table); }
    void setHelpTable(std::shared_ptr<QVLocalizationTable> table) { help_ = std::move(table); }
    void setFeaturesTable(std::shared_ptr<QVLocalizationTable> table) { features_ = std::move(table); }
    void setToolTipsTable(std::shared_ptr<QVLocalizationTable> table) { toolTips_ = std::move(table); }

    static void describe(pf::ClassDescription<QVLocalizationTables>& d);

private:
    static std::shared_ptr<QVLocalizationTable>& made(std::shared_ptr<QVLocalizationTable>& slot, const char* name);

    std::shared_ptr<QVLocalizationTable> default_, menus_, help_, features_, toolTips_;
};

// The receiver in upper case by the rules of the user's locale.
std::string qv_uppercaseStringWithLocale(std::string_view text);
