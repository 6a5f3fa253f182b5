/*
 * Supplies the export screens' texts by looking up fixed English keys in the default string table.
 * Every title function goes through one helper, which asks the injector for the tables on each
 * call. Nothing is cached here, and a key without a translation is shown as it is.
 */
#include "app/export/QVExportTitles.h"

#include <memory>

#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

namespace {
std::string qvExportTitleFromDefaultTable(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector, or tables from it, a temporary set is built for this one lookup.
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return tables->defaultTable()->localizedString(key).value_or(key);
}
}  // namespace

std::string qv_exportTitleSaving() {
    // The key ends in the single ellipsis character, not three dots, and must match the table's
    // key exactly.
    return qvExportTitleFromDefaultTable("Saving…");
}

std::string qv_exportTitleSaved() {
    return qvExportTitleFromDefaultTable("Saved");
}

std::string qv_exportTitleAllSaved() {
    return qvExportTitleFromDefaultTable("All saved!");
}

std::string qv_exportTitleSaveAll() {
    return qvExportTitleFromDefaultTable("Save All");
}

std::string qv_exportTitleSave() {
    return qvExportTitleFromDefaultTable("Save");
}

std::string qv_exportTitleDeleteAll() {
    return qvExportTitleFromDefaultTable("Delete All");
}

std::string qv_exportTitleDelete() {
    return qvExportTitleFromDefaultTable("Delete");
}
