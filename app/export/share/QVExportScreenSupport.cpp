/*
 * Gives the share screen its text, layout switch and main colour, each with a fallback in place of
 * an error to the caller: the key, a log line or the background colour.
 */
#include "app/export/share/QVExportScreenSupport.h"

#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string qvExportLocalizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    // A missing injector and missing tables end the same way, with the key returned as the text.
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) return key;
    return tables->defaultTable()->localizedString(key).value_or(key);
}

void qvExportUsesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Share screen layout: %s", s.error().description().c_str());
}

pf::Color qvExportMainColor() {
    return qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_backgroundColor());
}

