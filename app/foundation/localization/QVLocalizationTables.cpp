#include "app/foundation/localization/QVLocalizationTables.h"

#include <mutex>

#include "platform/runtime/Injector.h"
#include "platform/ui/widgets/TextCase.h"

void QVLocalizationTables::describe(pf::ClassDescription<QVLocalizationTables>&) {
    pf::Injector::registerClass<QVLocalizationTables>(pf::InjectorScope::Singleton);
}

std::shared_ptr<QVLocalizationTable>& QVLocalizationTables::made(std::shared_ptr<QVLocalizationTable>& slot,
                                                                 const char* name) {
    // Worker threads read the tables too (texts loaded off the main thread take their default
    // text from here): a table is made once, under a lock, and only read afterwards.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!slot) slot = std::make_shared<QVLocalizationTable>(pf::Bundle::main(), name);
    return slot;
}

std::shared_ptr<QVLocalizationTable> QVLocalizationTables::defaultTable() {
    return made(default_, "Localizable");
}
std::shared_ptr<QVLocalizationTable> QVLocalizationTables::menusTable() {
    return made(menus_, "LocalizableMenus");
}
std::shared_ptr<QVLocalizationTable> QVLocalizationTables::helpTable() {
    return made(help_, "LocalizableHelp");
}
std::shared_ptr<QVLocalizationTable> QVLocalizationTables::featuresTable() {
    return made(features_, "LocalizableFeatures");
}
std::shared_ptr<QVLocalizationTable> QVLocalizationTables::toolTipsTable() {
    return made(toolTips_, "LocalizableToolTips");
}

std::string qv_uppercaseStringWithLocale(std::string_view text) {
    return pf::uppercaseString(text);
}
